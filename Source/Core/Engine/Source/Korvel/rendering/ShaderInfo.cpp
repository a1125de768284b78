/*
 * Turns compiled bytecode into the ShaderInfo a material reads. ReflectShader parses the bytes
 * with the platform reader and gathers the texture bindings, sorted by register. For each constant
 * buffer it looks up the buffer's register and flattens its variables through AddShaderVariable,
 * which recurses into struct members. Buffers and variables are kept in vectors, each with a map
 * from name to position that is filled in the same order. GetHLSLTypeInfo maps an HLSL type name
 * to the engine type that holds its value.
 */
#include "Korvel/rendering/ShaderInfo.h"

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>
#include <Platform/Graphics/Compiler/ShaderBytecode.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Korvel
{
	namespace
	{
		namespace SC = Platform::ShaderCompiler;

		// aOffset is where the compiler packed the variable (HLSL rules: a
		// value never straddles a 16-byte row), not the sum of the sizes
		// before it.
		void AddShaderVariable(const std::string& aName, const SC::ReflectedType& aType, const SC::ReflectedVariable* aVariable,
			ConstantBufferInfo& aBuffer, uint64_t aOffset)
		{
			// A struct gets no entry of its own. Each member's offset is added to the struct's
			// offset: member a at 16 in struct s at 32 becomes "s.a" at 48.
			if (aType.myClass == SC::TypeClass::Struct)
			{
				// Members never carry default values.
				for (const SC::ReflectedMember& member : aType.myMembers)
				{
					// With an empty name, members keep their bare names and get no leading dot.
					AddShaderVariable(aName.empty() ? member.myName : aName + "." + member.myName, member.myType, nullptr, aBuffer,
						aOffset + member.myOffset);
				}
				return;
			}
			// Names that begin with two underscores get no entry.
			if (aName.size() >= 2 && aName.compare(0, 2, "__") == 0)
			{
				return;
			}
			ShaderVariableInfo variable;
			variable.myName = aName;
			variable.myTypeName = aType.myName;
			// The size is columns times rows times 4 bytes: float3 gives 3*1*4 = 12, and float4x4
			// gives 4*4*4 = 64.
			variable.mySize = static_cast<uint64_t>(aType.myColumns) * aType.myRows * 4;
			// A default larger than the 64-byte array is dropped and leaves zeros; a smaller one
			// fills the front of the array.
			if (aVariable != nullptr && !aVariable->myDefaultValue.empty() && aVariable->myDefaultValue.size() <= variable.myDefaultValue.size())
			{
				std::memcpy(variable.myDefaultValue.data(), aVariable->myDefaultValue.data(), aVariable->myDefaultValue.size());
			}
			variable.myOffset = aOffset;
			// emplace keeps an existing key, so a repeated name stays indexed at its first entry
			// while both entries stay in myVariables.
			aBuffer.myVariableIndex.emplace(variable.myName, aBuffer.myVariables.size());
			aBuffer.myVariables.push_back(std::move(variable));
		}
	}

	bool ShaderInfo::HasConstantBuffer(std::string_view aName) const
	{
		return myConstantBufferIndex.find(std::string(aName)) != myConstantBufferIndex.end();
	}

	const ConstantBufferInfo& ShaderInfo::GetConstantBuffer(std::string_view aName) const
	{
		const auto found = myConstantBufferIndex.find(std::string(aName));
		if (found == myConstantBufferIndex.end())
		{
			throw std::invalid_argument("That Constant Buffer does not exist in this Shader Info!");
		}
		return myConstantBuffers[found->second];
	}

	ShaderInfo ReflectShader(const void* aBytecode, size_t aSize)
	{
		ShaderInfo info;
		const std::optional<SC::CompiledShader> shader = SC::ReadShaderBytecode(aBytecode, aSize);
		if (!shader)
		{
			// Bytes the reader rejects give an info with no buffers and no textures.
			return info;
		}
		for (const SC::ResourceBinding& resource : shader->myResources)
		{
			if (resource.myType == SC::ResourceType::Texture)
			{
				info.myTextures.push_back({ resource.myName, resource.myBindPoint });
			}
		}
		std::sort(info.myTextures.begin(), info.myTextures.end(),
			[](const ShaderTextureBinding& a, const ShaderTextureBinding& b) { return a.myRegister < b.myRegister; });

		for (const SC::ReflectedConstantBuffer& reflected : shader->myConstantBuffers)
		{
			ConstantBufferInfo buffer;
			buffer.myName = reflected.myName;
			buffer.mySize = reflected.mySize;
			// The register is the bind point of the first constant-buffer resource with the same
			// name; without one it stays 0.
			for (const SC::ResourceBinding& resource : shader->myResources)
			{
				if (resource.myType == SC::ResourceType::ConstantBuffer && resource.myName == reflected.myName)
				{
					buffer.myRegister = resource.myBindPoint;
					break;
				}
			}
			for (const SC::ReflectedVariable& variable : reflected.myVariables)
			{
				AddShaderVariable(variable.myName, variable.myType, &variable, buffer, variable.myStartOffset);
			}
			// As with variables, a repeated buffer name keeps the index of its first entry.
			info.myConstantBufferIndex.emplace(buffer.myName, info.myConstantBuffers.size());
			info.myConstantBuffers.push_back(std::move(buffer));
		}
		return info;
	}

	const std::type_info& GetHLSLTypeInfo(std::string_view aTypeName)
	{
		namespace CU = CommonUtilities;
		// The table is built once, on the first call, and is shared by every later call.
		static const std::unordered_map<std::string_view, const std::type_info*> table = {
			{ "float", &typeid(float) },
			{ "float2", &typeid(CU::Vector2<float>) },
			{ "float3", &typeid(CU::Vector3<float>) },
			{ "float4", &typeid(CU::Vector4<float>) },
			{ "float4x4", &typeid(CU::Matrix4x4<float>) },
			{ "uint", &typeid(unsigned int) },
			{ "uint2", &typeid(CU::Vector2<unsigned int>) },
			{ "uint3", &typeid(CU::Vector3<unsigned int>) },
			{ "uint4", &typeid(CU::Vector4<unsigned int>) },
			{ "int", &typeid(int) },
			{ "int2", &typeid(CU::Vector2<int>) },
			{ "int3", &typeid(CU::Vector3<int>) },
			{ "int4", &typeid(CU::Vector4<int>) },
			{ "bool", &typeid(int) },
			{ "dword", &typeid(unsigned int) },
		};
		const auto found = table.find(aTypeName);
		if (found == table.end())
		{
			throw std::invalid_argument(fmt::format("HLSL Type {} not implemented!", aTypeName));
		}
		return *found->second;
	}
}
