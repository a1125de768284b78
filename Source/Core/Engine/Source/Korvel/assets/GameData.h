#pragma once

#include <Korvel/assets/AssetNames.h>

#include <CommonUtilities/Hash.h>

#include <rapidjson/document.h>

#include <string>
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

	private:
		std::unordered_map<std::string, Category, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myData;
	};
}
