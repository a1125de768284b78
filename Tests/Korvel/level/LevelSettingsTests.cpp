#include "LevelTestSupport.h"

#include <Korvel/level/LevelSettings.h>

#include <string>

namespace
{
	using namespace KorvelTest;

	TEST(LevelSettingsStem, KeepsTheNameUpToItsLastUnderscore)
	{
		EXPECT_EQ(Korvel::GetLevelSettingsStem("Forest_Level"), "Forest_Settings");
		EXPECT_EQ(Korvel::GetLevelSettingsStem("Castle_Keep_Level"), "Castle_Keep_Settings");
		EXPECT_EQ(Korvel::GetLevelSettingsStem("Odd_"), "Odd_Settings");
		EXPECT_EQ(Korvel::GetLevelSettingsStem("Plain"), "Settings");
	}

	TEST_F(LevelTest, SettingsFileIsFoundAnywhereBelowLevelWithExactNameAndExtension)
	{
		struct Case
		{
			const char* file;
			bool found;
		};
		const Case cases[] = {
			{ "Level/Outdoor/Deep/Forest_Settings.json", true },
			{ "Level/Forest_Settings.json", true },
			{ "Level/forest_settings.json", false },
			{ "Level/Forest_Settings.JSON", false },
			{ "Level/Forest_Settings.json.bak", false },
			{ "Other/Forest_Settings.json", false },
			{ "Level/Forest_Settings2.json", false },
		};
		for (const Case& test : cases)
		{
			TempAssetFolder folder;
			folder.Write(test.file, "{}");
			std::filesystem::path found;
			EXPECT_EQ(Korvel::FindJsonFile(Korvel::GetAssetPath("Level"), "Forest_Settings", found), test.found) << test.file;
			if (test.found)
			{
				EXPECT_EQ(found.filename(), "Forest_Settings.json");
			}
		}
		// Restore the fixture's asset root.
		Korvel::SetAssetRoot(myFolder.Root().string());

		std::filesystem::path unused;
		EXPECT_FALSE(Korvel::FindJsonFile(myFolder.Root() / "NoSuchFolder", "Forest_Settings", unused));
		const auto file = myFolder.Write("NotAFolder", "x");
		EXPECT_FALSE(Korvel::FindJsonFile(file, "Forest_Settings", unused));
	}

	TEST_F(LevelTest, SettingsChooseTheSkyAndReachEveryComponentTwice)
	{
		struct Case
		{
			const char* settings;
			Korvel::SkySettings expected;
		};
		const Case cases[] = {
			{ "{}", { "T_CM_Level_Y", "SM_Skybox", "M_Default_Skybox" } },
			{ R"({"Skybox":"T_CM_Night","SkyboxSettings":{"SkyboxMaterial":"M_Night"}})", { "T_CM_Night", "SM_Skybox", "M_Night" } },
			{ R"({"Skybox":"T_CM_Night","SkyboxSettings":{"SkyboxModel":"SM_Dome","SkyboxMaterial":"M_Night"}})", { "T_CM_Night", "SM_Dome", "M_Night" } },
			{ R"({"Skybox":5,"SkyboxSettings":{"SkyboxModel":1,"SkyboxMaterial":[]}})", { "", "", "" } },
			{ R"({"SkyboxSettings":"sky"})", { "T_CM_Level_Y", "SM_Skybox", "M_Default_Skybox" } },
		};
		for (const Case& test : cases)
		{
			// A previous level's sky, which a settings file without "SkyboxSettings" resets.
			Korvel::LevelSky::SetSkybox("SM_Old", "M_Old");
			RecordingComponent::ourSettingsCalls = 0;
			myFolder.Write("Level/Sky_Settings.json", test.settings);
			auto level = MakeLevel("Sky_Level", "{\"Actors\":[" + ActorJson("A", R"([{"TypeID":-1,"CustomType":"BP_Recording_C"}])") + "]}");
			Korvel::Scene& scene = NewScene();
			level->Instantiate(scene);

			const Korvel::SkySettings sky = Korvel::LevelSky::Get();
			EXPECT_EQ(sky.environmentTexture, test.expected.environmentTexture) << test.settings;
			EXPECT_EQ(sky.skyboxModel, test.expected.skyboxModel) << test.settings;
			EXPECT_EQ(sky.skyboxMaterial, test.expected.skyboxMaterial) << test.settings;
			EXPECT_NE(scene.GetLevelSettingsDocument(), nullptr);
			EXPECT_EQ(RecordingComponent::ourSettingsCalls, 2) << test.settings;
		}
	}

	TEST_F(LevelTest, BrokenOrMissingSettingsLeaveTheLastLevelsSky)
	{
		myFolder.Write("Level/First_Settings.json", R"({"Skybox":"T_CM_First","SkyboxSettings":{"SkyboxModel":"SM_First"}})");
		myFolder.Write("Level/Broken_Settings.json", R"({"Skybox":"T_CM_Broken",)");
		const char* levels[] = { "First_Level", "Second_Level", "Broken_Level" };
		for (const char* name : levels)
		{
			auto level = MakeLevel(name, "{\"Actors\":[]}");
			Korvel::Scene& scene = NewScene();
			level->Instantiate(scene);
			const Korvel::SkySettings sky = Korvel::LevelSky::Get();
			EXPECT_EQ(sky.environmentTexture, "T_CM_First") << name;
			EXPECT_EQ(sky.skyboxModel, "SM_First") << name;
			EXPECT_EQ(sky.skyboxMaterial, "M_Default_Skybox") << name;
			EXPECT_EQ(scene.GetLevelSettingsDocument() != nullptr, std::string(name) == "First_Level") << name;
		}
	}
}
