#include <Korvel/assets/GameData.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace
{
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
				EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
			}
		}
		EXPECT_THROW((void)Parse("[1, 2]").Get("0"), std::out_of_range);
	}

	TEST(GameData, LoadingAgainMergesAndLaterValuesWin)
	{
		Korvel::GameData data = Parse(R"({"Sight": {"Range": 60, "Angle": 90, "Angle": 45}})");
		const auto& sight = data.Get("Sight");
		EXPECT_EQ(sight.at("Angle"), Korvel::GameDataValue(45));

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
		document.Parse(R"({"Sight": {"Range": 70}, "A": {"x": 1}, "B": {"x": 1}, "C": {"x": 1}, "D": {"x": 1}})");
		data.Load(document);
		EXPECT_EQ(&sight, &data.Get("Sight"));
		EXPECT_EQ(sight.at("Range"), Korvel::GameDataValue(70));
	}
}
