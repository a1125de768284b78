#pragma once
// What a material learns from its shaders' bytecode: the constant buffers
// with their variables, and the textures it binds by register.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	struct ShaderVariableInfo
	{
		std::string myName; // struct members: "variable.member"
		std::string myTypeName;
		uint64_t mySize = 0;   // rows x columns x 4; array lengths are not counted
		uint64_t myOffset = 0; // where the compiler packed it in its buffer
		std::array<uint8_t, 64> myDefaultValue {};
	};

	struct ConstantBufferInfo
	{
		std::string myName;
		uint32_t mySize = 0;
		uint32_t myRegister = 0;
		std::vector<ShaderVariableInfo> myVariables;
		std::unordered_map<std::string, size_t> myVariableIndex;
	};

	struct ShaderTextureBinding
	{
		std::string myName;
		uint32_t myRegister = 0;
	};

	class ShaderInfo
	{
	public:
		bool HasConstantBuffer(std::string_view aName) const;
		// Throws std::invalid_argument for a name the shader has no buffer of.
		const ConstantBufferInfo& GetConstantBuffer(std::string_view aName) const;

		std::vector<ConstantBufferInfo> myConstantBuffers;
		std::unordered_map<std::string, size_t> myConstantBufferIndex;
		std::vector<ShaderTextureBinding> myTextures; // by register, ascending
	};

	// An empty ShaderInfo when the bytes are not compiled shader bytecode.
	ShaderInfo ReflectShader(const void* aBytecode, size_t aSize);

	// The engine value type a parameter of an HLSL type holds. Throws
	// std::invalid_argument "HLSL Type {} not implemented!" for other names.
	const std::type_info& GetHLSLTypeInfo(std::string_view aTypeName);
}
