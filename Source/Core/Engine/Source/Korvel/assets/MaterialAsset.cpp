/*
 * Reads a material's JSON into a pipeline description, a parameter set and texture bindings. Load
 * parses the file, and ReadDescription turns "Name" and "PSO" into a MaterialPSO: enum fields go
 * through one table per field, shaders are fetched from the AssetManager, and shaders it could not
 * get are collected as text. Build then asks the Renderer for a pipeline in a fresh Material,
 * fills "Settings" and "Textures" into it and moves it over myMaterial. myHasLoaded separates a
 * first load, which takes what it can, from a reload, which reports its fault through
 * NoteLoadFault and leaves the material as it was. The Read*Into helpers take the target material
 * as an argument, so Build can fill the fresh material while the public ReadSettings and
 * ReadTextures wrappers fill myMaterial.
 */
#include <Korvel/assets/MaterialAsset.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <CommonUtilities/Hash.h>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Korvel
{
	namespace
	{
		// One enumeration of the "PSO" section: the codes it accepts and its
		// names. Built once, on the reader's first use, then only read.
		struct EnumTable
		{
			// Every code an integer value may take; ReadEnum checks integer values against this
			// set.
			std::unordered_set<uint8_t> myCodes;
			// Exact, case-sensitive name to code, used for string values.
			std::unordered_map<std::string, uint8_t, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myNames;

			// emplace never overwrites, so a repeated name keeps its first code; two names may
			// share one code.
			EnumTable(std::initializer_list<std::pair<const char*, uint8_t>> aEntries)
			{
				for (const auto& [name, code] : aEntries)
				{
					myCodes.insert(code);
					myNames.emplace(name, code);
				}
			}
		};

		// Null when aObject is not an object or lacks aName, so callers can look up members of a
		// value of any kind without checking its type first.
		const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
		{
			if (!aObject.IsObject())
			{
				return nullptr;
			}
			const auto found = aObject.FindMember(aName);
			return found == aObject.MemberEnd() ? nullptr : &found->value;
		}

		// A number (integer or real) as a float; false for any other value.
		bool ReadNumber(const JsonValue& aValue, float& aOut)
		{
			if (!aValue.IsNumber())
			{
				return false;
			}
			// Integers are also read through GetDouble, so 3 and 3.0 give the same float.
			aOut = static_cast<float>(aValue.GetDouble());
			return true;
		}

		// Writes aField only on success. An absent member, a code not in the table, an unknown
		// name or a value of any other kind (bool, real, object) returns false and leaves the
		// default. For example, BlendMode "Alpha" writes 1.
		bool ReadEnum(uint8_t& aField, const JsonValue& aPSO, const char* aKey, const EnumTable& aTable)
		{
			const JsonValue* value = FindMember(aPSO, aKey);
			if (value == nullptr)
			{
				return false;
			}
			if (value->IsInt())
			{
				// Only the low 8 bits count: 257 reads as 1.
				const uint8_t code = static_cast<uint8_t>(value->GetInt());
				if (aTable.myCodes.count(code) == 0)
				{
					return false;
				}
				aField = code;
				return true;
			}
			if (value->IsString())
			{
				const auto found = aTable.myNames.find(std::string_view(value->GetString(), value->GetStringLength()));
				if (found == aTable.myNames.end())
				{
					return false;
				}
				aField = found->second;
				return true;
			}
			return false;
		}

		// Callers check first that aName is a string; the lookup uses its full length.
		std::shared_ptr<TextureAsset> GetTextureAsset(const JsonValue& aName)
		{
			return AssetManager::Get()->GetAsset<TextureAsset>(std::string_view(aName.GetString(), aName.GetStringLength()));
		}

		struct TextureAlias
		{
			const char* myAlias;
			const char* mySlot;
			// The AssetManager getter for the texture that stands in when the alias names a
			// texture no asset has.
			std::shared_ptr<TextureAsset> (AssetManager::*myDefault)();
		};

		// Both the alias lookup and ReadTextureAliasesInto walk this table. ReadTexturesInto skips
		// these four keys, so an alias is never also taken as a slot name.
		constexpr std::array<TextureAlias, 4> TextureAliases = { {
			{ "Color", "AlbedoTexture", &AssetManager::GetDefaultAlbedoTexture },
			{ "Normal", "NormalTexture", &AssetManager::GetDefaultNormalTexture },
			{ "Material", "MaterialTexture", &AssetManager::GetDefaultMaterialTexture },
			{ "Effect", "EffectsTexture", &AssetManager::GetDefaultEffectsTexture },
		} };
	}

	std::string_view GetTextureAliasSlot(std::string_view aAlias)
	{
		for (const TextureAlias& alias : TextureAliases)
		{
			if (aAlias == alias.myAlias)
			{
				return alias.mySlot;
			}
		}
		return {};
	}

	// Only the first name that is present is tried. For {"r": "red", "x": 2} the string under "r"
	// gives false, and "x" is never read.
	bool ReadFirstComponent(float& aOut, const JsonValue& aObject, const std::vector<std::string>& aNames)
	{
		for (const std::string& name : aNames)
		{
			if (const JsonValue* value = FindMember(aObject, name.c_str()))
			{
				return ReadNumber(*value, aOut);
			}
		}
		return false;
	}

	bool MaterialAsset::Load(const std::filesystem::path& aPath)
	{
		if (myName.size() < 2 || !StartsWith(myName, "M_"))
		{
			return false;
		}
		// The renderer builds every material's pipeline.
		if (Renderer::Get() == nullptr)
		{
			return false;
		}
		JsonDocument document;
		if (!document.LoadFromFile(aPath.string()))
		{
			// The parser's own words; the reload line adds the file's name.
			NoteLoadFault(document.DescribeLoadFailure());
			return false;
		}
		const JsonValue& root = document.GetRoot();
		// Checked here although ReadDescription accepts a root without "PSO": a file must have
		// one, but an object read by LoadFromJson need not.
		if (FindMember(root, "PSO") == nullptr)
		{
			NoteLoadFault("it has no \"PSO\" member");
			return false;
		}
		MaterialPSO description;
		const ShaderFaults faults = ReadDescription(root, description);
		// A reload naming a shader it cannot have keeps the last good
		// material: built without that stage it would draw plain white, or
		// not at all. A first load takes what it can, as it always did.
		const bool isReload = myHasLoaded;
		// Refused before Build, so no pipeline is created and Build's stdout line about empty
		// stages is not printed.
		if (isReload && !faults.myText.empty())
		{
			NoteLoadFault(faults.myText);
			return false;
		}
		// A reload whose pipeline cannot be built is refused whole too.
		if (!Build(root, description, faults, isReload) && isReload)
		{
			NoteLoadFault("its pipeline cannot be built");
			return false;
		}
		// Set only on success, so after a failed first load the next load is still treated as a
		// first load.
		myHasLoaded = true;
		return true;
	}

	// Never treated as a reload: Build runs with aIsReload false, its result is dropped, and
	// myHasLoaded is left as it is.
	void MaterialAsset::LoadFromJson(const JsonValue& aRoot)
	{
		MaterialPSO description;
		const ShaderFaults faults = ReadDescription(aRoot, description);
		Build(aRoot, description, faults);
	}

	MaterialAsset::ShaderFaults MaterialAsset::ReadDescription(const JsonValue& aRoot, MaterialPSO& aDescription)
	{
		// Used in place of a missing "PSO", so each reader below sees an empty object and keeps
		// MaterialPSO's defaults. It is static, so the reference stays valid after this function
		// returns.
		static const JsonValue noPSO(rapidjson::kObjectType);
		const JsonValue* found = FindMember(aRoot, "PSO");
		const JsonValue& pso = found ? *found : noPSO;

		// A "Name" of another kind leaves the name empty; Build then prints myName instead.
		if (const JsonValue* name = FindMember(aRoot, "Name"); name && name->IsString())
		{
			aDescription.Name.assign(name->GetString(), name->GetStringLength());
		}
		// The results are ignored: a rejected or absent value keeps the field's default.
		ReadDomain(aDescription.Domain, pso);
		ReadPrimitiveTopology(aDescription.PrimitiveTopology, pso);
		ReadBlendMode(aDescription.BlendMode, pso);
		ReadRasterizerState(aDescription.RasterizerState, pso);
		ReadDepthStencilState(aDescription.DepthStencilState, pso);

		// The pointers point into aDescription, so the loop writes each stage in place. This order
		// also sets the order of the stages in the fault text.
		const std::pair<const char*, std::shared_ptr<ShaderAsset>*> stages[] = {
			{ "VertexShader", &aDescription.VertexShader },
			{ "PixelShader", &aDescription.PixelShader },
			{ "GeometryShader", &aDescription.GeometryShader },
		};
		ShaderFaults faults;
		for (const auto& [key, target] : stages)
		{
			const JsonValue* name = FindMember(pso, key);
			// An absent, non-string or empty name leaves the stage null and does not count as a
			// fault.
			if (!name || !name->IsString() || name->GetStringLength() == 0)
			{
				continue;
			}
			const std::string_view shader(name->GetString(), name->GetStringLength());
			AssetManager& manager = *AssetManager::Get();
			*target = manager.GetAsset<ShaderAsset>(shader);
			if (*target)
			{
				continue;
			}
			// Faults are joined by ", ". Two missing shaders give two clauses and myCount 2, which
			// makes Build say "those stages".
			if (!faults.myText.empty())
			{
				faults.myText += ", ";
			}
			// A file of that name that does not load as a shader (one that
			// does not compile has said why in its own line).
			faults.myText += manager.GetRegistry().FindPath(shader)
				? fmt::format("the shader \"{}\" for its {} does not load", shader, key)
				: fmt::format("no shader \"{}\" for its {}", shader, key);
			++faults.myCount;
		}
		return faults;
	}

	bool MaterialAsset::Build(const JsonValue& aRoot, const MaterialPSO& aDescription, const ShaderFaults& aFaults, bool aIsReload)
	{
		// Printed on every call that reaches this point. A reload with faults never gets here,
		// because Load refuses it first.
		if (!aFaults.myText.empty())
		{
			fmt::print("Material {}: {}; {}\n", aDescription.Name.empty() ? myName : aDescription.Name, aFaults.myText,
				aFaults.myCount == 1 ? "that stage stays empty" : "those stages stay empty");
		}
		// Built into a fresh material and taken whole, so that nothing of the
		// previous load (parameters, slot names, textures) survives a reload.
		// A pipeline that cannot be built leaves the material as it was.
		Material built;
		Renderer* renderer = Renderer::Get();
		// A missing renderer counts as a failed build. Load already refuses files in that case,
		// but LoadFromJson can still get here without one.
		const bool isBuilt = renderer != nullptr && renderer->CreateMaterialPipeline(aDescription, built);
		if (!isBuilt && aIsReload)
		{
			return false;
		}
		// When a non-reload build fails, settings and textures go into myMaterial as it is. Only
		// the parameters and slots its current pipeline already has pass the HasParameter and
		// HasTexture checks.
		Material& target = isBuilt ? built : myMaterial;

		if (const JsonValue* settings = FindMember(aRoot, "Settings"))
		{
			ReadSettingsInto(target, *settings);
		}
		if (const JsonValue* textures = FindMember(aRoot, "Textures"))
		{
			ReadTexturesInto(target, *textures);
			// Aliases are written after slot names, so "Color" overrides an "AlbedoTexture" key in
			// the same object.
			ReadTextureAliasesInto(target, *textures);
		}
		if (isBuilt)
		{
			// The move replaces the whole material, dropping every parameter, slot and texture of
			// the previous load.
			myMaterial = std::move(built);
		}
		return isBuilt;
	}

	bool MaterialAsset::ReadDomain(uint8_t& aField, const JsonValue& aPSO)
	{
		// Each table is built on the first call and only read after that.
		static const EnumTable table = { { "Forward", 0 }, { "Deferred", 1 }, { "Particle", 2 }, { "Sprite", 3 } };
		return ReadEnum(aField, aPSO, "Domain", table);
	}

	bool MaterialAsset::ReadPrimitiveTopology(uint8_t& aField, const JsonValue& aPSO)
	{
		// The codes are not contiguous: integers 0, 6 to 9 and above 11 are refused.
		static const EnumTable table = { { "PointList", 1 }, { "LineList", 2 }, { "LineStrip", 3 }, { "TriangleList", 4 },
			{ "TriangleStrip", 5 }, { "LineList_Adjacency", 10 }, { "LineStrip_Adjacency", 11 } };
		return ReadEnum(aField, aPSO, "PrimitiveTopology", table);
	}

	bool MaterialAsset::ReadBlendMode(uint8_t& aField, const JsonValue& aPSO)
	{
		static const EnumTable table = { { "Opaque", 0 }, { "Alpha", 1 }, { "Additive", 2 } };
		return ReadEnum(aField, aPSO, "BlendMode", table);
	}

	bool MaterialAsset::ReadRasterizerState(uint8_t& aField, const JsonValue& aPSO)
	{
		static const EnumTable table = { { "FillSolidCullBack", 0 }, { "FillSolidCullFront", 1 }, { "FillSolidCullNone", 2 },
			{ "FillWireCullNone", 3 } };
		return ReadEnum(aField, aPSO, "RasterizerState", table);
	}

	bool MaterialAsset::ReadDepthStencilState(uint8_t& aField, const JsonValue& aPSO)
	{
		static const EnumTable table = { { "ReadWrite", 0 }, { "ReadOnly", 1 }, { "Disabled", 2 } };
		return ReadEnum(aField, aPSO, "DepthStencilState", table);
	}

	// These wrappers write myMaterial directly, not a fresh material; instances use them to fill
	// their copy of a parent.
	void MaterialAsset::ReadSettings(const JsonValue& aSettings) { ReadSettingsInto(myMaterial, aSettings); }
	void MaterialAsset::ReadTextures(const JsonValue& aTextures) { ReadTexturesInto(myMaterial, aTextures); }
	void MaterialAsset::ReadTextureAliases(const JsonValue& aTextures) { ReadTextureAliasesInto(myMaterial, aTextures); }

	namespace
	{
		bool SetVectorParameter(Material& aMaterial, std::string_view aName, const JsonValue& aValue)
		{
			if (!aMaterial.HasParameter(aName))
			{
				return false;
			}
			// Never more than four components, whatever the parameter's size
			// (a float4x4 cannot be set from a file).
			const size_t n = std::min<uint64_t>(aMaterial.GetParameter(aName).mySize / 4, 4);
			float c[4] = {};
			size_t count = 0;
			// Reads up to n leading elements. Any non-number among them fails the whole setting. A
			// shorter array gives fewer components, so [1, 2] for a three-float parameter calls
			// SetParameter with a Vector2.
			if (aValue.IsArray())
			{
				for (size_t i = 0; i < n && i < aValue.Size(); ++i)
				{
					if (!ReadNumber(aValue[static_cast<rapidjson::SizeType>(i)], c[i]))
					{
						return false;
					}
					++count;
				}
			}
			else if (aValue.IsObject())
			{
				// Within each pair the colour name is tried before the position name.
				static const std::vector<std::string> pairs[] = { { "r", "x" }, { "g", "y" }, { "b", "z" }, { "a", "w" } };
				for (const std::vector<std::string>& pair : pairs)
				{
					if (count >= n)
					{
						break;
					}
					// Absent pairs leave no gap: {"x": 1, "z": 3} gives (1, 3).
					if (ReadFirstComponent(c[count], aValue, pair))
					{
						++count;
					}
				}
			}
			namespace CU = CommonUtilities;
			// A count of 0 (an empty array, an object with none of the names, or n = 0) returns
			// false without writing anything.
			switch (count)
			{
			case 1: return aMaterial.SetParameter<float>(aName, c[0]);
			case 2: return aMaterial.SetParameter(aName, CU::Vector2<float>(c[0], c[1]));
			case 3: return aMaterial.SetParameter(aName, CU::Vector3<float>(c[0], c[1], c[2]));
			case 4: return aMaterial.SetParameter(aName, CU::Vector4<float>(c[0], c[1], c[2], c[3]));
			default: return false;
			}
		}
	}

	bool MaterialAsset::ReadVectorSetting(std::string_view aName, const JsonValue& aValue)
	{
		return SetVectorParameter(myMaterial, aName, aValue);
	}

	void MaterialAsset::ReadSettingsInto(Material& aMaterial, const JsonValue& aSettings)
	{
		if (!aSettings.IsObject())
		{
			return;
		}
		constexpr double floatMax = static_cast<double>(std::numeric_limits<float>::max());
		for (const auto& member : aSettings.GetObject())
		{
			const std::string_view name(member.name.GetString(), member.name.GetStringLength());
			if (!aMaterial.HasParameter(name))
			{
				continue;
			}
			const JsonValue& value = member.value;
			if (value.IsObject() || value.IsArray())
			{
				// The result is ignored: a vector that cannot be read leaves the parameter as it
				// was.
				SetVectorParameter(aMaterial, name, value);
			}
			else if (value.IsInt())
			{
				// rapidjson reports an integer beyond int's range as neither IsInt nor IsDouble,
				// so such an integer is skipped, as are bools, strings and null.
				aMaterial.SetParameter<int>(name, value.GetInt());
			}
			else if (value.IsDouble() && std::fabs(value.GetDouble()) <= floatMax)
			{
				// Reals beyond float's range are skipped rather than converted.
				aMaterial.SetParameter<float>(name, static_cast<float>(value.GetDouble()));
			}
		}
	}

	void MaterialAsset::ReadTexturesInto(Material& aMaterial, const JsonValue& aTextures)
	{
		if (!aTextures.IsObject())
		{
			return;
		}
		for (const auto& member : aTextures.GetObject())
		{
			const std::string_view key(member.name.GetString(), member.name.GetStringLength());
			// Skips alias keys and slot names the material's pipeline does not have.
			if (!GetTextureAliasSlot(key).empty() || !aMaterial.HasTexture(key))
			{
				continue;
			}
			// A non-string or empty value leaves the slot untouched, whereas an unknown name
			// empties it.
			if (!member.value.IsString() || member.value.GetStringLength() == 0)
			{
				continue;
			}
			// A texture that no asset has empties the slot.
			std::shared_ptr<TextureAsset> texture = GetTextureAsset(member.value);
			if (!texture)
			{
				fmt::print("Material {}: no texture \"{}\" for {}; the slot stays empty\n", aMaterial.GetName(), member.value.GetString(), key);
			}
			aMaterial.SetTexture(key, std::move(texture));
		}
	}

	void MaterialAsset::ReadTextureAliasesInto(Material& aMaterial, const JsonValue& aTextures)
	{
		for (const TextureAlias& alias : TextureAliases)
		{
			const JsonValue* value = FindMember(aTextures, alias.myAlias);
			// FindMember returns null for a non-object aTextures, so such a value sets nothing. No
			// HasTexture check is made here.
			if (value == nullptr || !value->IsString() || value->GetStringLength() == 0)
			{
				continue;
			}
			std::shared_ptr<TextureAsset> texture = GetTextureAsset(*value);
			if (!texture)
			{
				fmt::print("Material {}: no texture \"{}\" for {}; the default texture stands in\n", aMaterial.GetName(), value->GetString(), alias.mySlot);
				// Calls the alias's default getter on the AssetManager singleton through the
				// member pointer.
				texture = (AssetManager::Get()->*alias.myDefault)();
			}
			aMaterial.SetTexture(alias.mySlot, std::move(texture));
		}
	}
}
