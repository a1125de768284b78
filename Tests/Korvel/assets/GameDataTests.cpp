/*
 * Tests for GameData and GameDataAsset. GameData turns a JSON document into categories, which are
 * object members of the root that have at least one key. Each category maps names to GameDataValue
 * values, typed by how the number or boolean is written in the JSON. Loading again merges the new
 * values over the old ones. An AssetRegistry loads GameDataAsset files from .json names that end
 * in "_GameSettings" and reloads them in place.
 */
#include <Korvel/assets/GameData.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace
{
	// aData is taken by value so a test can pass in existing data to merge into; a parse error
	// fails the test, but Load still runs.
	Korvel::GameData Parse(const char* aJson, Korvel::GameData aData = {})
	{
		rapidjson::Document document;
		document.Parse(aJson);
		EXPECT_FALSE(document.HasParseError()) << aJson;
		aData.Load(document);
		return aData;
	}

	TEST(GameData, ValuesTakeTheKindTheirJsonSpellingGives)
	{
		const Korvel::GameData data = Parse(R"({"Sight": {
			"Int": 60, "Float": 60.0, "Exp": 1e3, "True": true, "False": false,
			"Text": "true", "Null": null, "Array": [1], "Object": {"a": 1},
			"Huge": 1e39, "Big": 3000000000, "Min": -2147483648, "Beyond64": 99999999999999999999,
			"Negative": -2.5, "TooNegative": -1e39}})");
		const auto& sight = data.Get("Sight");

		struct Case
		{
			const char* key;
			Korvel::GameDataValue expected;
		};
		// Integers that fit in 32 bits stay int; 3000000000 does not fit and becomes 0. 1e39 is
		// beyond float range and becomes 0. 99999999999999999999 overflows 64 bits, is parsed as a
		// double and becomes the float 1e20. Non-numbers become int 0. Min is written as
		// -2147483647 - 1 because the literal 2147483648 is not an int.
		const Case cases[] = {
			{"Int", 60}, {"Float", 60.0f}, {"Exp", 1000.0f}, {"True", true}, {"False", false},
			{"Text", 0}, {"Null", 0}, {"Array", 0}, {"Object", 0},
			{"Huge", 0}, {"Big", 0}, {"Min", -2147483647 - 1}, {"Beyond64", 1e20f},
			{"Negative", -2.5f}, {"TooNegative", 0},
		};
		for (const Case& c : cases)
		{
			EXPECT_EQ(sight.at(c.key), c.expected) << c.key;
		}
		// A value written as 60 is stored as an int, not as a float.
		EXPECT_THROW((void)std::get<float>(sight.at("Int")), std::bad_variant_access);
	}

	TEST(GameData, OnlyObjectMembersOfTheRootWithKeysAreCategories)
	{
		const Korvel::GameData data = Parse(R"({"List": [1, 2], "Number": 3, "Text": "x", "Empty": {},
			"Hearing": {"Range": 5}})");
		EXPECT_EQ(data.Get("Hearing").size(), 1u);
		for (const char* missing : {"List", "Number", "Text", "Empty", "Nothing"})
		{
			try
			{
				(void)data.Get(missing);
				ADD_FAILURE() << missing << " should not be a category";
			}
			catch (const std::out_of_range& e)
			{
				// The text matches the message of unordered_map::at, so a missing or rejected
				// category fails at the map lookup.
				EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
			}
		}
		// A root that is not an object yields no categories at all.
		EXPECT_THROW((void)Parse("[1, 2]").Get("0"), std::out_of_range);
	}

	TEST(GameData, LoadingAgainMergesAndLaterValuesWin)
	{
		// For the duplicate key "Angle", the later value (45) is the one kept.
		Korvel::GameData data = Parse(R"({"Sight": {"Range": 60, "Angle": 90, "Angle": 45}})");
		const auto& sight = data.Get("Sight");
		EXPECT_EQ(sight.at("Angle"), Korvel::GameDataValue(45));

		// Range changes kind here, from int 60 to float 60.0.
		data = Parse(R"({"Sight": {"Range": 60.0}, "Hearing": {"On": true}})", std::move(data));
		const auto& merged = data.Get("Sight");
		EXPECT_EQ(merged.at("Range"), Korvel::GameDataValue(60.0f));
		EXPECT_EQ(merged.at("Angle"), Korvel::GameDataValue(45)) << "dropped keys keep their value";
		EXPECT_EQ(data.Get("Hearing").at("On"), Korvel::GameDataValue(true));
	}

	TEST(GameData, CategoryReferencesSurviveAReload)
	{
		Korvel::GameData data;
		rapidjson::Document document;
		document.Parse(R"({"Sight": {"Range": 60}})");
		data.Load(document);
		const auto& sight = data.Get("Sight");
		// The four added categories make the map grow; the reference to Sight taken before the
		// reload must still point to the same category.
		document.Parse(R"({"Sight": {"Range": 70}, "A": {"x": 1}, "B": {"x": 1}, "C": {"x": 1}, "D": {"x": 1}})");
		data.Load(document);
		EXPECT_EQ(&sight, &data.Get("Sight"));
		EXPECT_EQ(sight.at("Range"), Korvel::GameDataValue(70));
	}
}

#include "AssetTestSupport.h"

#include <Korvel/assets/AssetRegistry.h>
#include <Korvel/assets/GameDataAsset.h>

namespace
{
	class GameDataAssetTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Only files ending in .json are handed to GameDataAsset.
			myRegistry.RegisterAssetType<Korvel::GameDataAsset>({".json"});
		}

		KorvelTest::TempAssetFolder myFolder;
		Korvel::AssetRegistry myRegistry;
	};

	TEST_F(GameDataAssetTest, LoadsByNameAndRefusesOtherNamesAndBrokenFiles)
	{
		myFolder.Write("Enemy_GameSettings.json", R"({"Sight": {"Range": 60}})");
		myFolder.Write("Lower_gamesettings.json", R"({"Sight": {"Range": 60}})");
		myFolder.Write("Broken_GameSettings.json", R"({"Sight": {"Range": 60,}})");
		myFolder.Write("Empty_GameSettings.json", "   ");
		myRegistry.ScanAssetRoot();

		// The suffix is compared case-sensitively; the rest of the name is not.
		EXPECT_FALSE(myRegistry.GetAsset<Korvel::GameDataAsset>("Enemy_gamesettings"));
		const auto enemy = myRegistry.GetAsset<Korvel::GameDataAsset>("enemy_GameSettings");
		ASSERT_TRUE(enemy);
		EXPECT_EQ(enemy->GetData().Get("Sight").at("Range"), Korvel::GameDataValue(60));
		EXPECT_FALSE(myRegistry.GetAsset<Korvel::GameDataAsset>("Lower_gamesettings"));
		// The trailing comma in Broken and the whitespace-only content of Empty both fail to
		// parse, so neither asset exists.
		EXPECT_FALSE(myRegistry.GetAsset<Korvel::GameDataAsset>("Broken_GameSettings"));
		EXPECT_FALSE(myRegistry.GetAsset<Korvel::GameDataAsset>("Empty_GameSettings"));
	}

	TEST_F(GameDataAssetTest, ReloadMergesAndABrokenFileKeepsTheValues)
	{
		myFolder.Write("Enemy_GameSettings.json", R"({"Sight": {"Range": 60, "Angle": 90}})");
		myRegistry.ScanAssetRoot();
		const auto enemy = myRegistry.GetAsset<Korvel::GameDataAsset>("Enemy_GameSettings");
		ASSERT_TRUE(enemy);
		const auto& sight = enemy->GetData().Get("Sight");

		myFolder.Write("Enemy_GameSettings.json", R"({"Sight": {"Range": 60.0}})");
		EXPECT_TRUE(myRegistry.Reload("Enemy_GameSettings"));
		EXPECT_EQ(sight.at("Range"), Korvel::GameDataValue(60.0f));
		EXPECT_EQ(sight.at("Angle"), Korvel::GameDataValue(90));

		myFolder.Write("Enemy_GameSettings.json", R"({"Sight": {"Range": 1})");
		// The missing closing brace makes the reload fail; the earlier values and the same asset
		// object stay in place.
		EXPECT_FALSE(myRegistry.Reload("Enemy_GameSettings"));
		EXPECT_EQ(sight.at("Range"), Korvel::GameDataValue(60.0f));
		EXPECT_EQ(myRegistry.GetAsset<Korvel::GameDataAsset>("Enemy_GameSettings"), enemy);
	}
}
