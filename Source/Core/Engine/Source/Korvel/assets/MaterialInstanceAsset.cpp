/*
 * Builds material instances and fills them from level and sprite records. SetParent is the step
 * every path goes through: it clears the instance's material and asks the Renderer to copy the
 * parent into it. InitFromJson and LoadFromJson then add "Settings", "Textures" and a single
 * "Texture" to that copy through MaterialAsset's readers. ApplyMaterialParameters reads a level's
 * typed "Parameters" array. ResolveModelMaterials picks, for each model slot, a plain material, a
 * live or newly made instance, or the default material, and hands each to a callback in slot
 * order.
 */
#include <Korvel/assets/MaterialInstanceAsset.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <fmt/core.h>

namespace Korvel
{
	namespace
	{
		const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
		{
			if (!aObject.IsObject())
			{
				return nullptr;
			}
			const auto found = aObject.FindMember(aName);
			return found == aObject.MemberEnd() ? nullptr : &found->value;
		}

		// The member as a string, or null when absent or of another kind.
		const JsonValue* FindString(const JsonValue& aObject, const char* aName)
		{
			const JsonValue* value = FindMember(aObject, aName);
			return value && value->IsString() ? value : nullptr;
		}

		// The caller must pass a string value; the length is taken from the value rather than by
		// searching for a terminator.
		std::string_view View(const JsonValue& aString) { return { aString.GetString(), aString.GetStringLength() }; }

		// Stricter than MaterialAsset's vector settings: only an array is accepted, it must hold
		// at least as many numbers as the parameter has components, and each refusal prints a line
		// and writes nothing.
		void ApplyVectorParameter(Material& aMaterial, std::string_view aName, const JsonValue& aEntry)
		{
			if (!aMaterial.HasParameter(aName))
			{
				return;
			}
			// mySize is divided by 4 to get a count of floats: 16 gives 4, and 64 gives 16, which
			// is refused below.
			const uint64_t components = aMaterial.GetParameter(aName).mySize / 4;
			const JsonValue* value = FindMember(aEntry, "Value");
			if (components == 0 || components > 4)
			{
				fmt::print("Material {}: parameter {} has {} components and cannot be set from a level; entry skipped\n",
					aMaterial.GetName(), aName, components);
				return;
			}
			// Extra elements are ignored, so [1, 2, 3, 4] for a two-float parameter sets (1, 2).
			if (value == nullptr || !value->IsArray() || value->Size() < components)
			{
				fmt::print("Material {}: parameter {} needs {} values, the level gives {}; entry skipped\n", aMaterial.GetName(), aName,
					components, value && value->IsArray() ? value->Size() : 0);
				return;
			}
			float c[4] = {};
			for (rapidjson::SizeType i = 0; i < components; ++i)
			{
				if (!(*value)[i].IsNumber())
				{
					fmt::print("Material {}: parameter {} value {} is not a number; entry skipped\n", aMaterial.GetName(), aName, i);
					return;
				}
				c[i] = static_cast<float>((*value)[i].GetDouble());
			}
			namespace CU = CommonUtilities;
			switch (components)
			{
			case 1: aMaterial.SetParameter<float>(aName, c[0]); break;
			case 2: aMaterial.SetParameter(aName, CU::Vector2<float>(c[0], c[1])); break;
			case 3: aMaterial.SetParameter(aName, CU::Vector3<float>(c[0], c[1], c[2])); break;
			// Only 4 can reach this case, because the range was checked above.
			default: aMaterial.SetParameter(aName, CU::Vector4<float>(c[0], c[1], c[2], c[3])); break;
			}
		}
	}

	void MaterialInstanceAsset::SetParent(std::string_view aName, std::shared_ptr<MaterialAsset> aParent)
	{
		SetName(aName);
		myParent = std::move(aParent);
		// Cleared first, so a skipped or failed copy leaves an empty material rather than the
		// previous one.
		myMaterial.Clear();
		Renderer* renderer = Renderer::Get();
		// A null parent, the instance itself as parent, or a missing renderer leaves the material
		// cleared.
		if (myParent && myParent.get() != this && renderer)
		{
			renderer->CreateMaterialInstance(myParent->GetMaterial(), aName, myMaterial);
		}
	}

	void MaterialInstanceAsset::InitFromJson(std::string_view aName, std::shared_ptr<MaterialAsset> aParent, const JsonValue& aObject)
	{
		SetParent(aName, std::move(aParent));
		if (const JsonValue* settings = FindMember(aObject, "Settings"))
		{
			// ReadSettings writes the fresh copy, so only parameters the parent's pipeline has can
			// be set.
			ReadSettings(*settings);
		}
		if (const JsonValue* textures = FindMember(aObject, "Textures"))
		{
			// Slot names only: the aliases are not read here.
			ReadTextures(*textures);
		}
	}

	bool MaterialInstanceAsset::LoadFromJson(std::string_view aName, const JsonValue& aRecord)
	{
		const JsonValue* baseName = FindString(aRecord, "BaseMaterial");
		if (baseName == nullptr)
		{
			return false;
		}
		std::shared_ptr<MaterialAsset> base = AssetManager::Get()->GetAsset<MaterialAsset>(View(*baseName));
		if (!base)
		{
			// Returns before SetParent, so nothing is written to the instance.
			return false;
		}
		if (const JsonValue* material = FindMember(aRecord, "Material"))
		{
			InitFromJson(aName, std::move(base), *material);
		}
		else
		{
			SetParent(aName, std::move(base));
		}
		// Applied last, over any "AlbedoTexture" set through "Material"'s "Textures".
		if (const JsonValue* texture = FindMember(aRecord, "Texture"))
		{
			// A name no texture has (or an empty one) empties the slot.
			std::shared_ptr<TextureAsset> albedo;
			if (texture->IsString() && texture->GetStringLength() > 0)
			{
				albedo = AssetManager::Get()->GetAsset<TextureAsset>(View(*texture));
			}
			myMaterial.SetTexture("AlbedoTexture", std::move(albedo));
		}
		return true;
	}

	void ApplyMaterialParameters(MaterialInstanceAsset& aInstance, const JsonValue& aParameters)
	{
		if (!aParameters.IsArray())
		{
			return;
		}
		Material& material = aInstance.GetMaterial();
		for (const JsonValue& entry : aParameters.GetArray())
		{
			const JsonValue* nameValue = FindString(entry, "Name");
			if (nameValue == nullptr)
			{
				continue;
			}
			const std::string_view name = View(*nameValue);
			// Type defaults to 0 when absent; a non-integer Type skips the entry.
			int type = 0;
			if (const JsonValue* typeValue = FindMember(entry, "Type"))
			{
				if (!typeValue->IsInt())
				{
					continue;
				}
				type = typeValue->GetInt();
			}
			switch (type)
			{
			case 0:
			{
				float value = 0.0f;
				// An absent Value sets 0; a non-number skips the entry without writing.
				if (const JsonValue* number = FindMember(entry, "Value"))
				{
					if (!number->IsNumber())
					{
						break;
					}
					value = static_cast<float>(number->GetDouble());
				}
				material.SetParameter<float>(name, value);
				break;
			}
			case 1:
				ApplyVectorParameter(material, name, entry);
				break;
			// Type 3 expects Value to be an object with a "Name". An unknown texture leaves the
			// slot as it was, unlike ReadTexturesInto, which empties it. An alias name maps to its
			// slot, so "Color" sets "AlbedoTexture".
			case 3:
			{
				const JsonValue* value = FindMember(entry, "Value");
				const JsonValue* textureName = value ? FindString(*value, "Name") : nullptr;
				if (textureName == nullptr)
				{
					break;
				}
				std::shared_ptr<TextureAsset> texture = AssetManager::Get()->GetAsset<TextureAsset>(View(*textureName));
				if (!texture)
				{
					break;
				}
				const std::string_view slot = GetTextureAliasSlot(name);
				material.SetTexture(slot.empty() ? name : slot, std::move(texture));
				break;
			}
			default:
				break;
			}
		}
	}

	void ResolveModelMaterials(const JsonValue& aComponentRecord, unsigned aSlotCount,
		const std::function<void(unsigned, std::shared_ptr<MaterialAsset>)>& aSetMaterial)
	{
		const JsonValue* list = FindMember(aComponentRecord, "Materials");
		if (list == nullptr || !list->IsArray())
		{
			return;
		}
		AssetManager* manager = AssetManager::Get();
		// A static empty array, so ApplyMaterialParameters gets a valid array when "Parameters" is
		// absent.
		static const JsonValue noParameters(rapidjson::kArrayType);
		// Stops at whichever is shorter, the list or the model's slots.
		for (unsigned slot = 0; slot < list->Size() && slot < aSlotCount; ++slot)
		{
			const JsonValue& entry = (*list)[slot];
			std::shared_ptr<MaterialAsset> material;
			// An entry without a usable "Name" gets the default material.
			if (const JsonValue* name = FindString(entry, "Name"))
			{
				if (FindMember(entry, "Parent") == nullptr)
				{
					material = manager->GetAsset<MaterialAsset>(View(*name));
				}
				else if (std::shared_ptr<MaterialInstanceAsset> live = manager->FindMaterialInstance(View(*name)))
				{
					// A live instance is shared as it is: this entry's parent
					// and parameters are not read.
					material = std::move(live);
				}
				else if (const JsonValue* parent = FindString(entry, "Parent"))
				{
					bool created = false;
					std::shared_ptr<MaterialInstanceAsset> instance = manager->GetMaterialInstance(View(*name), View(*parent), &created);
					// Parameters are applied only when this call made the instance, so later
					// entries naming the same instance do not apply theirs.
					if (instance && created)
					{
						const JsonValue* parameters = FindMember(entry, "Parameters");
						ApplyMaterialParameters(*instance, parameters ? *parameters : noParameters);
					}
					material = std::move(instance);
				}
			}
			if (!material)
			{
				material = manager->GetDefaultMaterial();
			}
			// Every slot up to the limit gets a call, with the default material when nothing
			// resolved.
			aSetMaterial(slot, std::move(material));
		}
	}
}
