#pragma once

#include <Korvel/assets/AssetNames.h>

#include <CommonUtilities/Hash.h>

#include <rapidjson/document.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace Korvel
{
	class JsonDocument;

	// One tuning value: an int (kind 0), a bool (kind 1) or a float (kind 2).
	// Reading a kind it does not hold throws std::bad_variant_access.
	using GameDataValue = std::variant<int, bool, float>;

	// Per-category tables of named tuning values read from game-data files.
	class GameData
	{
	public:
		using Category = std::unordered_map<std::string, GameDataValue, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

		// Merges the document's categories in: nothing is removed, later
		// values overwrite earlier ones.
		void Load(const JsonDocument& aDocument);
		void Load(const rapidjson::Value& aRoot);

		// The category's key map; throws std::out_of_range when it does not
		// exist. References stay valid across reloads.
		const Category& Get(const char* aCategory) const;

		// The value of the category's key when it holds a T (int, bool or
		// float); false, aOut untouched, when the category or key is missing
		// or the value is of another kind. Never throws.
		template <typename T>
		bool TryGet(std::string_view aCategory, std::string_view aKey, T& aOut) const
		{
			const auto category = myData.find(aCategory);
			if (category == myData.end())
			{
				return false;
			}
			const auto value = category->second.find(aKey);
			if (value == category->second.end())
			{
				return false;
			}
			const T* held = std::get_if<T>(&value->second);
			if (held == nullptr)
			{
				return false;
			}
			aOut = *held;
			return true;
		}

	private:
		std::unordered_map<std::string, Category, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myData;
	};
}
