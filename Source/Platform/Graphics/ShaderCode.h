#pragma once
// What the graphics layer needs of one compiled shader stage: the GLSL 450
// text and the tables that tie its GL bindings to D3D-style registers. Read
// from the shader compiler's bytecode blob (Compiler/ShaderBytecode.h), which
// is the "bytecode" the engine keeps and hands to the device as D3D bytecode.
//
// The GLSL declares its bindings itself: uniform blocks at the binding each
// table entry names, samplers at their unit. The device binds the resources
// of the entry's registers there at draw time.
#include "Platform/Graphics/Format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Gfx
{
	enum class ShaderStage : uint8_t
	{
		Vertex = 0,
		Geometry = 1,
		Pixel = 2,
		Compute = 3,
	};
	constexpr uint32_t ShaderStageCount = 4;

	struct UniformBlockBinding
	{
		uint32_t reg = 0;     // b register
		uint32_t binding = 0; // GL uniform-buffer binding
	};

	// A texture register read through a sampler register at a texture unit;
	// samplerRegister -1: texel fetches only, no sampler object.
	struct TextureSamplerBinding
	{
		uint32_t textureRegister = 0;
		int32_t samplerRegister = -1;
		uint32_t unit = 0;
	};

	enum class AttributeType : uint8_t
	{
		Float = 0,
		Int = 1,
		Uint = 2,
	};

	// One vertex shader input: its HLSL semantic and its GLSL location.
	struct VertexAttribute
	{
		std::string semanticName;
		uint32_t semanticIndex = 0;
		uint32_t location = 0;
		AttributeType type = AttributeType::Float;
		uint32_t components = 4;
	};

	struct ShaderCode
	{
		ShaderStage stage = ShaderStage::Vertex;
		std::string glsl;
		std::vector<UniformBlockBinding> uniformBlocks;
		std::vector<TextureSamplerBinding> textures;
		std::vector<VertexAttribute> inputs; // vertex stage only
	};

	// False when the bytes are not a blob of the shader compiler.
	bool ReadShaderCode(const void* aBytecode, size_t aSize, ShaderCode& aCode);

	// Texture units and uniform bindings the GL context offers.
	constexpr uint32_t MaxTextureUnits = 192;
	constexpr uint32_t MaxUniformBindings = 90;
}
