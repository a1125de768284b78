#include "Korvel/rendering/Material.h"

#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/ShaderAsset.h>

#include <fmt/core.h>

#include <stdexcept>

namespace Korvel
{
	void Material::Clear()
	{
		myParameters.clear();
		myParameterIndex.clear();
		myTextureSlots.clear();
		for (std::shared_ptr<TextureAsset>& texture : myTextures)
		{
			texture.reset();
		}
		myPSO = MaterialPSO();
	}

	bool Material::IsBehindItsShaders() const
	{
		const std::shared_ptr<ShaderAsset>* const stages[3] = {&myPSO.VertexShader, &myPSO.PixelShader, &myPSO.GeometryShader};
		for (size_t i = 0; i < 3; ++i)
		{
			const std::shared_ptr<ShaderAsset>& shader = *stages[i];
			if ((shader ? shader->GetShader().myBytecode : nullptr) != myBuiltFrom[i])
			{
				return true;
			}
		}
		return false;
	}

	bool Material::HasParameter(std::string_view aName) const
	{
		return myParameterIndex.find(aName) != myParameterIndex.end();
	}

	const MaterialParameter& Material::GetParameter(std::string_view aName) const
	{
		const auto found = myParameterIndex.find(aName);
		if (found == myParameterIndex.end())
		{
			throw std::out_of_range("invalid unordered_map<K, T> key");
		}
		return myParameters[found->second];
	}

	const MaterialParameter* Material::FindTyped(std::string_view aName, const std::type_info& aType, size_t aSize, bool aReport) const
	{
		const auto found = myParameterIndex.find(aName);
		if (found == myParameterIndex.end())
		{
			return nullptr;
		}
		const MaterialParameter& parameter = myParameters[found->second];
		if (*parameter.myType != aType || parameter.mySize != aSize)
		{
			if (aReport)
			{
				fmt::print("Material {}: parameter {} holds {} bytes of another type; value of {} bytes not written\n",
					myPSO.Name, parameter.myName, parameter.mySize, aSize);
			}
			return nullptr;
		}
		// The build keeps only parameters inside the block; checked again so
		// that no write can ever leave it.
		if (parameter.myOffset > BlockSize || BlockSize - parameter.myOffset < aSize)
		{
			if (aReport)
			{
				fmt::print("Material {}: parameter {} lies outside the {}-byte block; not written\n", myPSO.Name, parameter.myName, BlockSize);
			}
			return nullptr;
		}
		return &parameter;
	}

	bool Material::HasTexture(std::string_view aName) const
	{
		return !myTextureSlots.empty() && myTextureSlots.find(ToLowerAscii(aName)) != myTextureSlots.end();
	}

	bool Material::SetTexture(std::string_view aName, std::shared_ptr<TextureAsset> aTexture)
	{
		if (myTextureSlots.empty())
		{
			return false;
		}
		const auto found = myTextureSlots.find(ToLowerAscii(aName));
		if (found == myTextureSlots.end() || found->second >= TextureSlotCount)
		{
			return false;
		}
		myTextures[found->second] = std::move(aTexture);
		return true;
	}

	std::shared_ptr<TextureAsset> Material::GetTexture(std::string_view aName) const
	{
		const auto found = myTextureSlots.find(ToLowerAscii(aName));
		if (found == myTextureSlots.end() || found->second >= TextureSlotCount)
		{
			return {};
		}
		return myTextures[found->second];
	}
}
