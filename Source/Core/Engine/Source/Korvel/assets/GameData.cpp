/*
 * Reads a JSON object of categories, each an object of keys, into nested maps, turning every value
 * into an int, bool or float. Get throws when a category is missing.
 */
#include <Korvel/assets/GameData.h>

#include <Korvel/core/JsonDocument.h>

#include <stdexcept>

namespace Korvel
{
	namespace
	{
		constexpr double MaxFloat = 3.4028234e38;

		GameDataValue ToValue(const rapidjson::Value& aValue)
		{
			if (aValue.IsBool())
			{
				return aValue.GetBool();
			}
			// Only numbers stored as doubles take this branch; integers that fit an int take the
			// next one.
			if (aValue.IsDouble())
			{
				const double number = aValue.GetDouble();
				if (number >= -MaxFloat && number <= MaxFloat)
				{
					return static_cast<float>(number);
				}
				// A double beyond float range, a string, array, null or an integer outside int
				// range all become int 0.
				return 0;
			}
			if (aValue.IsInt())
			{
				return aValue.GetInt();
			}
			return 0;
		}
	}

	void GameData::Load(const JsonDocument& aDocument)
	{
		Load(aDocument.GetRoot());
	}

	void GameData::Load(const rapidjson::Value& aRoot)
	{
		// A root that is not an object, and any category that is not an object, are skipped
		// without notice.
		if (!aRoot.IsObject())
		{
			return;
		}
		for (const auto& category : aRoot.GetObject())
		{
			if (!category.value.IsObject())
			{
				continue;
			}
			for (const auto& key : category.value.GetObject())
			{
				myData[std::string(category.name.GetString(), category.name.GetStringLength())]
					[std::string(key.name.GetString(), key.name.GetStringLength())] = ToValue(key.value);
			}
		}
	}

	const GameData::Category& GameData::Get(const char* aCategory) const
	{
		const auto it = myData.find(std::string_view(aCategory));
		if (it == myData.end())
		{
			throw std::out_of_range("invalid unordered_map<K, T> key");
		}
		return it->second;
	}
}
