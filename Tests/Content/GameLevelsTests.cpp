// The game's own levels in the repository's asset folder load through the
// level loader the way a level layer loads them, and say nothing while they
// do: a broken entry, an unknown asset or a malformed setting would print a
// line.
#include "GameContentSupport.h"

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/level/LevelSettings.h>
#include <Korvel/level/LevelSky.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	using KorvelTest::GameContent;

	// Lines the loader prints for entries whose engine components are not in
	// this build yet (static meshes and lights): the content is right, the
	// engine cannot show it. Anything else is a fault of the level.
	bool IsKnownNotice(const std::string& aLine)
	{
		return aLine.find("mesh or light entries not created: their components are not part of this build") != std::string::npos;
	}

	TEST_F(GameContent, EachLevelLoadsWithItsSettingsNavigationMeshPlayerAndExitAndSaysNothing)
	{
		struct Case
		{
			const char* level;
			const char* navMesh;
			const char* settingsStem;
			int knights;
			bool cameraTrack;
		};
		const Case cases[] = {
			{ "L_Level_01_Level", "L_Level_01_NavMesh", "L_Level_01_Settings", 1, true },
			{ "L_Level2_Level", "L_Level2_NavMesh", "L_Level2_Settings", 1, false },
			{ "L_Level_03_Level", "L_Level_03_NavMesh", "L_Level_03_Settings", 2, false },
			{ "L_PhysicsGym_Level", "L_PhysicsGym_NavMesh", "L_PhysicsGym_Settings", 1, true },
		};
		for (const Case& test : cases)
		{
			SCOPED_TRACE(test.level);
			Korvel::LevelSky::Reset();
			testing::internal::CaptureStdout();
			Korvel::Scene& scene = NewScene();
			// As the level layer's loader thread does it.
			scene.CreatePhysicsScene();
			std::shared_ptr<Korvel::LevelAsset> level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(test.level);
			std::shared_ptr<Korvel::NavmeshAsset> navMesh;
			if (level)
			{
				level->Instantiate(scene);
				navMesh = Korvel::AssetManager::Get()->GetAsset<Korvel::NavmeshAsset>(test.navMesh);
				scene.Start();
			}
			const std::string output = testing::internal::GetCapturedStdout();
			ASSERT_TRUE(level) << output;

			std::istringstream lines(output);
			for (std::string line; std::getline(lines, line);)
			{
				EXPECT_TRUE(IsKnownNotice(line)) << "the level printed: " << line;
			}

			EXPECT_EQ(scene.GetName(), test.level);
			std::filesystem::path settings;
			EXPECT_TRUE(Korvel::FindJsonFile(Korvel::GetAssetPath("Level"), test.settingsStem, settings));
			EXPECT_EQ(Korvel::LevelSky::Get().environmentTexture, "T_CM_Default");

			ASSERT_TRUE(navMesh);
			ASSERT_FALSE(navMesh->GetNavMesh().empty());
			EXPECT_GE(navMesh->GetNavMesh()[0].triangles.size(), 2u);

			Korvel::Actor player = scene.FindActor("BP_Player");
			ASSERT_TRUE(player.IsValid());
			ASSERT_TRUE(player.HasComponent<Korvel::CharacterControllerComponent>());
			EXPECT_TRUE(player.HasComponent<Korvel::AnimationComponent>());
			const auto* controller = player.GetComponent<Korvel::CharacterControllerComponent>();
			EXPECT_GT(controller->GetDesc().radius, 0.0f);
			EXPECT_GT(controller->GetDesc().height, 0.0f);
			// The player meets the world, the knights and the trigger volumes.
			EXPECT_EQ(controller->GetCollisionFilter().word0, 1u << 1);
			EXPECT_EQ(controller->GetCollisionFilter().word1, (1u << 0) | (1u << 2) | (1u << 4));

			Korvel::Actor exit = scene.FindActor("BP_Level");
			ASSERT_TRUE(exit.IsValid());
			ASSERT_TRUE(exit.HasComponent<Korvel::RigidBodyComponent>());
			EXPECT_EQ(exit.GetComponent<Korvel::RigidBodyComponent>()->GetCollisionFilter().shapeFlags, 4) << "the exit is a trigger";

			int knights = 0;
			for (const Korvel::ActorID id : scene.GetActors())
			{
				const Korvel::Actor actor(id, &scene);
				if (scene.GetActorName(id).starts_with("BP_Knight_"))
				{
					++knights;
					EXPECT_TRUE(actor.HasComponent<Korvel::CharacterControllerComponent>());
					EXPECT_TRUE(actor.HasComponent<Korvel::AnimationComponent>());
				}
			}
			EXPECT_EQ(knights, test.knights);
			EXPECT_EQ(scene.FindActor("UBP_CameraDollytrackSpline").IsValid(), test.cameraTrack);
		}
	}

	TEST_F(GameContent, KnightSettingsHoldEveryValueTheEnemiesRead)
	{
		for (const char* name : { "LivingArmor_GameSettings", "LivingArmorGuard_GameSettings" })
		{
			SCOPED_TRACE(name);
			auto settings = Korvel::AssetManager::Get()->GetAsset<Korvel::GameDataAsset>(name);
			ASSERT_TRUE(settings);
			const Korvel::GameData& data = settings->GetData();
			// The AI reads these strictly: a missing key or another kind throws.
			const auto holds = [&data](const char* aCategory, const char* aKey, std::size_t aKind) {
				const Korvel::GameData::Category& category = data.Get(aCategory);
				const auto found = category.find(std::string_view(aKey));
				return found != category.end() && found->second.index() == aKind;
			};
			for (const char* key : { "VerticalFOV", "HorizontalFOV", "ViewDistance", "360ViewDistance" })
			{
				EXPECT_TRUE(holds("Sight", key, 2)) << key;
			}
			EXPECT_TRUE(holds("Combat", "Damage", 0));
			EXPECT_TRUE(holds("Combat", "MeleeRange", 2));
			EXPECT_TRUE(holds("Movement", "SlowDownRadius", 2));
			for (const char* category : { "CalmMovement", "AlertedMovement" })
			{
				for (const char* key : { "MaxSteeringForce", "SteeringForceMultiplier", "MaxSpeed", "MaxDecel" })
				{
					EXPECT_TRUE(holds(category, key, 2)) << category << "/" << key;
				}
			}
		}
	}
}
