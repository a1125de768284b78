// The script component's readers: which scripts a level actor or a canvas
// element runs, and the values their variables start with.
#include <Korvel/components/ScriptComponent.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/scripting/ScriptGraphTypes.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvel
{
	namespace
	{
		const JsonValue theEmptyArray(rapidjson::kArrayType);

		const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
		{
			if (!aObject.IsObject())
			{
				return nullptr;
			}
			const auto it = aObject.FindMember(aName);
			return it == aObject.MemberEnd() ? nullptr : &it->value;
		}

		// The member as text; false when it is absent or not a string.
		bool ReadString(const JsonValue& aObject, const char* aName, std::string_view& aOut)
		{
			const JsonValue* value = FindMember(aObject, aName);
			if (value == nullptr || !value->IsString())
			{
				return false;
			}
			aOut = std::string_view(value->GetString(), value->GetStringLength());
			return true;
		}

		// An array member, or an empty array when it is absent or not one.
		const JsonValue& ArrayMember(const JsonValue& aObject, const char* aName)
		{
			const JsonValue* value = FindMember(aObject, aName);
			return value != nullptr && value->IsArray() ? *value : theEmptyArray;
		}

		std::shared_ptr<ScriptAsset> FindScript(std::string_view aName)
		{
			return AssetManager::Get()->GetAsset<ScriptAsset>(aName);
		}

		float ComponentOf(const JsonValue& aObject, const char* aName)
		{
			const JsonValue* value = FindMember(aObject, aName);
			return value != nullptr && value->IsNumber() ? static_cast<float>(value->GetDouble()) : 0.0f;
		}

		CommonUtilities::Vector3<float> ReadVector3(const JsonValue& aObject)
		{
			return { ComponentOf(aObject, "x"), ComponentOf(aObject, "y"), ComponentOf(aObject, "z") };
		}

		// Fills aValue (a fresh default of the variable's type) from a JSON
		// value. False when the value's kind does not fit a type that has a
		// conversion: the setting is then skipped and the variable keeps
		// what it had, so it never takes bytes from anything but the value.
		bool Convert(const JsonValue& aJson, ScriptGraphValue& aValue)
		{
			if (aJson.IsString() && !aValue.Holds<std::string>())
			{
				// Any type but text decodes a string as its graph-file bytes.
				const auto* begin = reinterpret_cast<const std::uint8_t*>(aJson.GetString());
				aValue.ReadBytes(ScriptGraphBytes(begin, begin + aJson.GetStringLength()));
				return true;
			}
			if (aValue.Holds<bool>())
			{
				aValue.Get<bool>() = aJson.IsTrue();
				return true;
			}
			if (aValue.Holds<int>())
			{
				if (aJson.IsInt64())
				{
					aValue.Get<int>() = static_cast<int>(static_cast<std::uint32_t>(aJson.GetInt64()));
					return true;
				}
				if (aJson.IsUint64())
				{
					aValue.Get<int>() = static_cast<int>(static_cast<std::uint32_t>(aJson.GetUint64()));
					return true;
				}
				return false;
			}
			if (aValue.Holds<float>())
			{
				if (!aJson.IsNumber())
				{
					return false;
				}
				aValue.Get<float>() = static_cast<float>(aJson.GetDouble());
				return true;
			}
			if (aValue.Holds<std::string>())
			{
				if (!aJson.IsString())
				{
					return false;
				}
				aValue.Get<std::string>().assign(aJson.GetString(), aJson.GetStringLength());
				return true;
			}
			if (aValue.Holds<CommonUtilities::Vector3<float>>())
			{
				if (!aJson.IsObject())
				{
					return false;
				}
				aValue.Get<CommonUtilities::Vector3<float>>() = ReadVector3(aJson);
				return true;
			}
			if (aValue.Holds<ScriptGraphVector3List>())
			{
				if (!aJson.IsArray())
				{
					return false;
				}
				auto& list = aValue.Get<ScriptGraphVector3List>();
				for (const JsonValue& element : aJson.GetArray())
				{
					// An element that is not an object keeps its place as zero.
					list.push_back(ReadVector3(element));
				}
				return true;
			}
			if (aValue.Holds<ScriptGraphStringList>())
			{
				if (!aJson.IsArray())
				{
					return false;
				}
				auto& list = aValue.Get<ScriptGraphStringList>();
				for (const JsonValue& element : aJson.GetArray())
				{
					if (element.IsString())
					{
						list.emplace_back(element.GetString(), element.GetStringLength());
					}
				}
				return true;
			}
			// A type without a conversion: its fresh default value.
			return true;
		}
	}

	void ScriptComponent::ApplyVariables(const JsonValue& aVariables, ScriptGraph& aGraph)
	{
		if (!aVariables.IsArray())
		{
			return;
		}
		for (const JsonValue& setting : aVariables.GetArray())
		{
			std::string_view name;
			if (!ReadString(setting, "Name", name))
			{
				continue;
			}
			ScriptGraphVariable* variable = aGraph.FindVariable(name);
			const JsonValue* json = FindMember(setting, "Value");
			if (variable == nullptr || variable->GetType() == nullptr || json == nullptr)
			{
				continue;
			}
			ScriptGraphValue value(*variable->GetType()->myType);
			if (Convert(*json, value))
			{
				variable->SetValue(value);
			}
		}
	}

	void ScriptComponent::LoadScriptAssets(const JsonValue& aComponent)
	{
		for (const JsonValue& entry : ArrayMember(aComponent, "ScriptAssets").GetArray())
		{
			if (entry.IsString())
			{
				AddScript(FindScript(std::string_view(entry.GetString(), entry.GetStringLength())));
				continue;
			}
			std::string_view name;
			// Entries that are neither a name nor an object with one are skipped.
			if (ReadString(entry, "Name", name))
			{
				AddScriptWithVariables(FindScript(name), ArrayMember(entry, "Variables"));
			}
		}
	}

	void ScriptComponent::LoadFromLevel(const JsonValue& aActor, const JsonValue& aComponent)
	{
		const JsonValue* assetType = nullptr;
		for (const JsonValue& property : ArrayMember(aComponent, "Properties").GetArray())
		{
			std::string_view name;
			if (ReadString(property, "Name", name) && name == "ScriptAssetType")
			{
				assetType = &property;
				break;
			}
		}
		std::string_view assetName;
		if (assetType == nullptr || !ReadString(*assetType, "Value", assetName))
		{
			return;
		}
		const std::shared_ptr<ScriptAsset> asset = FindScript(assetName);
		// The variable values sit in a component entry of the same actor
		// named after the script.
		for (const JsonValue& component : ArrayMember(aActor, "Components").GetArray())
		{
			std::string_view name;
			if (ReadString(component, "Name", name) && name == assetName)
			{
				AddScriptWithVariables(asset, ArrayMember(component, "Properties"));
				return;
			}
		}
		AddScript(asset);
	}
}
