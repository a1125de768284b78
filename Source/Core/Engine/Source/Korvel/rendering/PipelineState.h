#pragma once
// Everything one draw needs besides its resources, and its description.
#include <Platform/Graphics/Objects.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel
{
	enum class RasterizerMode : uint8_t
	{
		FillSolidCullBack = 0,
		FillSolidCullFront = 1,
		FillSolidCullNone = 2,
		FillWireCullNone = 3,
	};

	enum class BlendMode : uint8_t
	{
		Opaque = 0,
		Alpha = 1,
		Additive = 2,
	};

	enum class DepthStencilMode : uint8_t
	{
		ReadWrite = 0,
		ReadOnly = 1,
		Disabled = 2,
		// Full-screen passes drawn at a depth: pass where the scene is nearer
		// (never on the cleared far plane), write nothing.
		ReadOnlyGreater = 3,
	};

	// D3D11_PRIMITIVE_TOPOLOGY values used by the engine.
	namespace Topology
	{
		constexpr uint8_t Undefined = 0;
		constexpr uint8_t PointList = 1;
		constexpr uint8_t LineList = 2;
		constexpr uint8_t TriangleList = 4;
		constexpr uint8_t TriangleStrip = 5;
	}

	struct InputElementDesc
	{
		std::string mySemanticName;
		uint32_t mySemanticIndex = 0;
		uint32_t myFormat = 0; // DXGI_FORMAT value
		bool myPerInstance = false;
	};

	struct ShaderBytecode
	{
		const void* myData = nullptr;
		size_t mySize = 0;
	};

	struct PipelineStateDesc
	{
		std::string myName;
		ShaderBytecode myVertexShader;
		ShaderBytecode myPixelShader;
		ShaderBytecode myGeometryShader;
		std::vector<InputElementDesc> myInputElements;
		uint8_t myRasterizerMode = 0;
		uint8_t myTopology = 0;
		uint8_t myBlendMode = 0;
		uint8_t myStencilMode = 0;
		uint8_t myDepthMode = 0;
		uint32_t myStencilReference = 0;
		// Draws only within the command list's scissor rectangle.
		bool myScissor = false;
	};

	// Copies share the GPU objects (shared pointers stand in for reference
	// counts); any part may be empty.
	class PipelineState
	{
	public:
		std::string myName;
		std::shared_ptr<Gfx::Shader> myVertexShader;
		std::shared_ptr<Gfx::Shader> myPixelShader;
		std::shared_ptr<Gfx::Shader> myGeometryShader;
		std::shared_ptr<Gfx::InputLayout> myInputLayout;
		std::shared_ptr<Gfx::RasterizerState> myRasterizerState;
		std::shared_ptr<Gfx::BlendState> myBlendState; // empty: the default blend state
		std::shared_ptr<Gfx::DepthStencilState> myDepthStencilState;
		uint32_t myStencilReference = 0;
		uint8_t myTopology = 0;
	};
}
