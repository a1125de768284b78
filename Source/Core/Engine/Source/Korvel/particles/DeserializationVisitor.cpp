#include <Korvel/particles/DeserializationVisitor.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/core/Utilities.h>

#include <fmt/core.h>

#include <cfloat>

namespace Korvel
{
	namespace
	{
		const char* const theComponentNames[4] = { "x", "y", "z", "w" };

		const JsonValue* FindIn(const JsonValue& aObject, const char* aName)
		{
			if (!aObject.IsObject())
			{
				return nullptr;
			}
			const auto found = aObject.FindMember(aName);
			return found == aObject.MemberEnd() ? nullptr : &found->value;
		}
	}

	float JsonToFloat(const JsonValue& aNumber)
	{
		const double value = aNumber.GetDouble();
		if (value > double(FLT_MAX))
		{
			return FLT_MAX;
		}
		if (value < -double(FLT_MAX))
		{
			return -FLT_MAX;
		}
		return static_cast<float>(value);
	}

	bool ReadVectorComponents(const JsonValue& aObject, float* aComponents, int aCount, std::string& aError)
	{
		for (int i = 0; i < aCount; ++i)
		{
			const JsonValue* component = FindIn(aObject, theComponentNames[i]);
			if (component == nullptr)
			{
				continue;
			}
			if (!component->IsNumber())
			{
				aError = fmt::format("component \"{}\" is not a number", theComponentNames[i]);
				return false;
			}
			aComponents[i] = JsonToFloat(*component);
		}
		return true;
	}

	void Visitor::VisitAsset(const char* aName, std::shared_ptr<MeshAsset>& aAsset)
	{
		std::string name = aAsset ? std::string(aAsset->GetName()) : std::string();
		VisitAssetName(aName, name);
		if (!name.empty())
		{
			aAsset = AssetManager::Get()->GetAsset<MeshAsset>(name);
		}
	}

	DeserializationVisitor::DeserializationVisitor(const JsonValue& aObject)
		: myRoot(&aObject)
	{
		myStack.push_back(&aObject);
	}

	const JsonValue* DeserializationVisitor::Find(const char* aName) const
	{
		if (!myError.empty() || myStack.empty())
		{
			return nullptr;
		}
		return FindIn(*myStack.back(), aName);
	}

	void DeserializationVisitor::Fail(std::string aMessage)
	{
		if (myError.empty())
		{
			myError = std::move(aMessage);
		}
	}

	void DeserializationVisitor::Visit(const char* aName, std::vector<std::shared_ptr<MaterialAsset>>& aMaterials)
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsArray())
		{
			return;
		}
		aMaterials.clear();
		for (const JsonValue& element : member->GetArray())
		{
			const JsonValue* name = FindIn(element, "Name");
			if (name == nullptr || !name->IsString())
			{
				continue;
			}
			auto material = std::make_shared<MaterialAsset>();
			material->LoadFromJson(element);
			aMaterials.push_back(std::move(material));
		}
	}

	void DeserializationVisitor::Visit(const char* aName, uint64_t& aValue)
	{
		const JsonValue* member = Find(aName);
		if (member != nullptr && member->IsString())
		{
			aValue = ParseHexUInt64(std::string(member->GetString(), member->GetStringLength()));
		}
	}

	template <class T>
	void DeserializationVisitor::ReadCurve(const char* aName, Curve<T>& aCurve)
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsObject())
		{
			return;
		}
		if (const JsonValue* ease = FindIn(*member, "Ease"); ease != nullptr && ease->IsInt())
		{
			aCurve.SetEase(static_cast<uint8_t>(ease->GetInt()));
		}
		const JsonValue* keys = FindIn(*member, "Keys");
		if (keys == nullptr || !keys->IsArray())
		{
			return;
		}
		for (rapidjson::SizeType index = 0; index < keys->Size(); ++index)
		{
			const JsonValue& key = (*keys)[index];
			if (!key.IsObject())
			{
				return Fail(fmt::format("\"{}\" key {} is not an object", aName, index));
			}
			const JsonValue* time = FindIn(key, "Time");
			const JsonValue* value = FindIn(key, "Value");
			if (time == nullptr || value == nullptr)
			{
				continue;
			}
			if (!time->IsInt())
			{
				return Fail(fmt::format("\"{}\" key {}: \"Time\" is not an integer (key times run from 0 to 100000)", aName, index));
			}
			T read{};
			if constexpr (std::is_same_v<T, float>)
			{
				if (!value->IsNumber())
				{
					return Fail(fmt::format("\"{}\" key {}: \"Value\" is not a number", aName, index));
				}
				read = JsonToFloat(*value);
			}
			else
			{
				if (!value->IsObject())
				{
					continue;
				}
				constexpr int count = std::is_same_v<T, Vector4f> ? 4 : 3;
				float components[4] = {};
				std::string error;
				if (!ReadVectorComponents(*value, components, count, error))
				{
					return Fail(fmt::format("\"{}\" key {}: \"Value\" {}", aName, index, error));
				}
				read.x = components[0];
				read.y = components[1];
				read.z = components[2];
				if constexpr (count == 4)
				{
					read.w = components[3];
				}
			}
			aCurve.SetKey(time->GetInt(), read);
		}
	}

	void DeserializationVisitor::Visit(const char* aName, Curve<Vector4f>& aCurve) { ReadCurve(aName, aCurve); }
	void DeserializationVisitor::Visit(const char* aName, Curve<Vector3f>& aCurve) { ReadCurve(aName, aCurve); }
	void DeserializationVisitor::Visit(const char* aName, Curve<float>& aCurve) { ReadCurve(aName, aCurve); }

	void DeserializationVisitor::Visit(const char* aName, Range<Vector3f>& aRange)
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsObject())
		{
			return;
		}
		for (auto [bound, target] : { std::pair{ "Min", &aRange.Min }, std::pair{ "Max", &aRange.Max } })
		{
			const JsonValue* value = FindIn(*member, bound);
			if (value == nullptr || !value->IsObject())
			{
				continue;
			}
			float components[3] = { target->x, target->y, target->z };
			std::string error;
			if (!ReadVectorComponents(*value, components, 3, error))
			{
				return Fail(fmt::format("\"{}\" \"{}\" {}", aName, bound, error));
			}
			*target = { components[0], components[1], components[2] };
		}
	}

	void DeserializationVisitor::Visit(const char* aName, Range<float>& aRange)
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsObject())
		{
			return;
		}
		if (const JsonValue* low = FindIn(*member, "Min"); low != nullptr && low->IsNumber())
		{
			aRange.Min = JsonToFloat(*low);
		}
		if (const JsonValue* high = FindIn(*member, "Max"); high != nullptr && high->IsNumber())
		{
			aRange.Max = JsonToFloat(*high);
		}
	}

	void DeserializationVisitor::Visit(const char* aName, float (&aValues)[16])
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsArray())
		{
			return;
		}
		for (rapidjson::SizeType i = 0; i < member->Size() && i < 16; ++i)
		{
			if ((*member)[i].IsNumber())
			{
				aValues[i] = JsonToFloat((*member)[i]);
			}
		}
	}

	bool DeserializationVisitor::ReadVector(const char* aName, float* aComponents, int aCount)
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsObject())
		{
			return false;
		}
		std::string error;
		if (!ReadVectorComponents(*member, aComponents, aCount, error))
		{
			Fail(fmt::format("\"{}\" {}", aName, error));
			return false;
		}
		return true;
	}

	void DeserializationVisitor::Visit(const char* aName, CommonUtilities::Quaternion<float>& aValue)
	{
		float components[4] = { aValue.x, aValue.y, aValue.z, aValue.w };
		if (ReadVector(aName, components, 4))
		{
			aValue = { components[3], components[0], components[1], components[2] };
		}
	}

	void DeserializationVisitor::Visit(const char* aName, Vector4f& aValue)
	{
		float components[4] = { aValue.x, aValue.y, aValue.z, aValue.w };
		if (ReadVector(aName, components, 4))
		{
			aValue = { components[0], components[1], components[2], components[3] };
		}
	}

	void DeserializationVisitor::Visit(const char* aName, Vector3f& aValue)
	{
		float components[3] = { aValue.x, aValue.y, aValue.z };
		if (ReadVector(aName, components, 3))
		{
			aValue = { components[0], components[1], components[2] };
		}
	}

	void DeserializationVisitor::Visit(const char* aName, std::string& aValue)
	{
		const JsonValue* member = Find(aName);
		if (member != nullptr && member->IsString())
		{
			aValue.assign(member->GetString(), member->GetStringLength());
		}
	}

	void DeserializationVisitor::Visit(const char* aName, bool& aValue)
	{
		const JsonValue* member = Find(aName);
		if (member != nullptr && member->IsBool())
		{
			aValue = member->GetBool();
		}
	}

	void DeserializationVisitor::Visit(const char* aName, int32_t& aValue)
	{
		const JsonValue* member = Find(aName);
		if (member != nullptr && member->IsInt())
		{
			aValue = member->GetInt();
		}
	}

	void DeserializationVisitor::Visit(const char* aName, float& aValue)
	{
		const JsonValue* member = Find(aName);
		if (member != nullptr && member->IsNumber())
		{
			aValue = JsonToFloat(*member);
		}
	}

	void DeserializationVisitor::VisitAssetName(const char* aName, std::string& aValue)
	{
		Visit(aName, aValue);
	}

	bool DeserializationVisitor::BeginArray(const char* aName, size_t& aCount)
	{
		const JsonValue* member = Find(aName);
		if (member == nullptr || !member->IsArray())
		{
			return false;
		}
		aCount = member->Size();
		myStack.push_back(member);
		return true;
	}

	void DeserializationVisitor::Element(size_t aIndex)
	{
		// An index outside the current array (or no array current) makes
		// nothing current, so the visits inside it find nothing.
		static const JsonValue nothing;
		const JsonValue* current = myStack.empty() ? nullptr : myStack.back();
		if (current != nullptr && current->IsArray() && aIndex < current->Size())
		{
			myStack.push_back(&(*current)[static_cast<rapidjson::SizeType>(aIndex)]);
		}
		else
		{
			myStack.push_back(&nothing);
		}
	}

	void DeserializationVisitor::EndElement()
	{
		if (myStack.size() > 1)
		{
			myStack.pop_back();
		}
	}

	void DeserializationVisitor::EndArray()
	{
		if (myStack.size() > 1)
		{
			myStack.pop_back();
		}
	}
}
