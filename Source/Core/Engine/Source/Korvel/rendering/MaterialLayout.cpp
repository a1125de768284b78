// The parameter layout and texture slots of a material, reflected from its
// shaders' bytecode.
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/ShaderInfo.h"

#include <Korvel/assets/AssetNames.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Korvel
{
	namespace
	{
		// Textures the frame itself binds above the material slots: the scene
		// colour copy, the depth copies, the environment map, the BRDF lookup
		// and the shadow maps. A shader naming them is not a fault.
		constexpr uint32_t SceneCopyRegister = 11;

		bool IsFrameTextureRegister(uint32_t aRegister)
		{
			return aRegister == SceneCopyRegister || aRegister == 20 || aRegister == 21 || aRegister == 98 || aRegister == 99 ||
				(aRegister >= 100 && aRegister <= 118);
		}
	}

	void RegisterTextureSlots(std::string_view aMaterialName, const std::vector<std::pair<std::string, uint32_t>>& aBindings,
		MaterialTextureSlots& aSlots)
	{
		for (const auto& [name, textureRegister] : aBindings)
		{
			if (textureRegister >= Material::TextureSlotCount)
			{
				if (!IsFrameTextureRegister(textureRegister))
				{
					fmt::print("Material {}: texture {} at register t{} has no material slot (t0 to t{}); left out\n", aMaterialName, name,
						textureRegister, Material::TextureSlotCount - 1);
				}
				continue;
			}
			aSlots.try_emplace(ToLowerAscii(name), textureRegister);
		}
	}

	bool ReflectMaterialLayout(std::string_view aMaterialName, const ShaderBytecode (&aStages)[3], MaterialLayout& aLayout)
	{
		MaterialLayout layout;
		ShaderInfo infos[3];
		for (size_t i = 0; i < 3; ++i)
		{
			if (aStages[i].myData != nullptr && aStages[i].mySize > 0)
			{
				infos[i] = ReflectShader(aStages[i].myData, aStages[i].mySize);
			}
			std::vector<std::pair<std::string, uint32_t>> bindings;
			for (const ShaderTextureBinding& binding : infos[i].myTextures)
			{
				bindings.emplace_back(binding.myName, binding.myRegister);
				layout.myReadsSceneCopy = layout.myReadsSceneCopy || binding.myRegister == SceneCopyRegister;
			}
			RegisterTextureSlots(aMaterialName, bindings, layout.myTextureSlots);
		}

		const auto withBuffer = std::find_if(std::begin(infos), std::end(infos),
			[](const ShaderInfo& aInfo) { return aInfo.HasConstantBuffer("MaterialBuffer"); });
		if (withBuffer != std::end(infos))
		{
			const ConstantBufferInfo& buffer = withBuffer->GetConstantBuffer("MaterialBuffer");
			if (buffer.mySize > Material::BlockSize)
			{
				fmt::print("Material {}: MaterialBuffer takes {} bytes, more than the {}-byte parameter block; material refused\n",
					aMaterialName, buffer.mySize, Material::BlockSize);
				return false;
			}
			layout.myMaterialBufferRegister = static_cast<int32_t>(buffer.myRegister);
			layout.myMaterialBufferSize = buffer.mySize;
			for (const ShaderVariableInfo& variable : buffer.myVariables)
			{
				if (variable.myOffset > Material::BlockSize || Material::BlockSize - variable.myOffset < variable.mySize)
				{
					fmt::print("Material {}: parameter {} ends past the {}-byte parameter block; material refused\n", aMaterialName,
						variable.myName, Material::BlockSize);
					return false;
				}
				const std::type_info* type = nullptr;
				try
				{
					type = &GetHLSLTypeInfo(variable.myTypeName);
				}
				catch (const std::invalid_argument& error)
				{
					fmt::print("Material {}: {}\n", aMaterialName, error.what());
					return false;
				}
				std::memcpy(layout.myBlock.data() + variable.myOffset, variable.myDefaultValue.data(),
					std::min<size_t>(variable.mySize, variable.myDefaultValue.size()));
				layout.myParameterIndex.try_emplace(variable.myName, layout.myParameters.size());
				layout.myParameters.push_back({ variable.myName, variable.myOffset, variable.mySize, type });
			}
		}
		aLayout = std::move(layout);
		return true;
	}
}
