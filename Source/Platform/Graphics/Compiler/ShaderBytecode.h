#pragma once
// The compiled form of one HLSL shader stage: the GLSL the device builds a
// GL program from, the tables that say where each resource binds, and the
// reflection data the renderer reads. It travels as an opaque byte blob
// (like D3D bytecode) and is read back with ReadShaderBytecode.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform::ShaderCompiler
{
	enum class Stage : uint8_t
	{
		Vertex = 0,
		Pixel = 1,
		Geometry = 2,
		Compute = 3,
	};

	// GL uniform-buffer bindings are per program, D3D constant-buffer slots per
	// stage: each stage owns a range of 16 bindings (D3D has 14 slots).
	constexpr uint32_t UniformBindingsPerStage = 16;
	constexpr uint32_t UniformBlockBinding(Stage aStage, uint32_t aRegister)
	{
		return static_cast<uint32_t>(aStage) * UniformBindingsPerStage + aRegister;
	}
	// Texture units: a texture's unit is its t register (0..127). A texture
	// sampled with a second sampler needs one more unit, taken from this
	// range (per stage, 16 each).
	constexpr uint32_t ExtraTextureUnitBase = 128;

	enum class ResourceType : uint8_t
	{
		ConstantBuffer = 0,
		Texture = 1,
		Sampler = 2,
		StructuredBuffer = 3,
		UnorderedAccess = 4,
	};

	// One bound resource as D3D reflection lists it (b, t, s or u register).
	struct ResourceBinding
	{
		std::string myName;
		ResourceType myType = ResourceType::ConstantBuffer;
		uint32_t myBindPoint = 0;
		uint32_t myBindCount = 1;
	};

	enum class TypeClass : uint8_t
	{
		Scalar = 0,
		Vector = 1,
		Matrix = 2,
		Struct = 3,
	};

	struct ReflectedMember;

	// A cbuffer variable's type. Rows x columns as HLSL writes them
	// (float3x4: 3 rows, 4 columns; float3: 1 row, 3 columns).
	struct ReflectedType
	{
		std::string myName;
		TypeClass myClass = TypeClass::Scalar;
		uint32_t myRows = 1;
		uint32_t myColumns = 1;
		uint32_t myElements = 0; // array length, 0 when not an array
		std::vector<ReflectedMember> myMembers;
	};

	struct ReflectedMember
	{
		std::string myName;
		uint32_t myOffset = 0; // from the start of the enclosing struct
		ReflectedType myType;
	};

	struct ReflectedVariable
	{
		std::string myName;
		uint32_t myStartOffset = 0; // D3D packing
		uint32_t mySize = 0;
		ReflectedType myType;
		std::vector<uint8_t> myDefaultValue; // empty when the source gives none
	};

	struct ReflectedConstantBuffer
	{
		std::string myName;
		uint32_t mySize = 0; // rounded up to 16 bytes, as D3D reports it
		std::vector<ReflectedVariable> myVariables;
	};

	// A uniform block of the GLSL and the D3D register it stands for.
	struct UniformBlockInfo
	{
		std::string myName; // the cbuffer's name
		uint32_t myRegister = 0;
		uint32_t myBinding = 0; // GL uniform-buffer binding (see UniformBlockBinding)
		uint32_t mySize = 0;
	};

	// One GLSL sampler: a texture register sampled through a sampler register.
	// The device binds the texture of myTextureRegister and the sampler object
	// of mySamplerRegister to myUnit. mySamplerRegister is -1 when the texture
	// is only read with Load (no sampler state matters).
	struct TextureSamplerInfo
	{
		std::string myTextureName;
		uint32_t myTextureRegister = 0;
		int32_t mySamplerRegister = -1;
		uint32_t myUnit = 0;
	};

	// Structured (t) and unordered-access (u) buffers become GL storage
	// buffers whose binding is the register.
	struct StorageBufferInfo
	{
		std::string myName;
		uint32_t myRegister = 0;
		uint32_t myBinding = 0;
		bool myWritable = false;
	};

	enum class ComponentType : uint8_t
	{
		Float = 0,
		Int = 1,
		UInt = 2,
	};

	// A vertex-shader input attribute, matched to input-layout elements by
	// semantic.
	struct VertexInputInfo
	{
		std::string mySemanticName; // upper case, without the index
		uint32_t mySemanticIndex = 0;
		uint32_t myLocation = 0;
		ComponentType myComponentType = ComponentType::Float;
		uint32_t myComponentCount = 4;
	};

	struct CompiledShader
	{
		Stage myStage = Stage::Vertex;
		std::string myGlsl;
		std::vector<UniformBlockInfo> myUniformBlocks;
		std::vector<TextureSamplerInfo> myTextureSamplers;
		std::vector<StorageBufferInfo> myStorageBuffers;
		std::vector<VertexInputInfo> myVertexInputs;
		std::vector<ResourceBinding> myResources;
		std::vector<ReflectedConstantBuffer> myConstantBuffers;
	};

	std::vector<uint8_t> WriteShaderBytecode(const CompiledShader& aShader);
	// Empty when the bytes are not a blob written by WriteShaderBytecode
	// (wrong magic or version, truncated, or sizes that run past the end).
	std::optional<CompiledShader> ReadShaderBytecode(const void* aData, size_t aSize);
}
