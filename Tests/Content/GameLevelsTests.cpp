// The game's own levels in the repository's asset folder load through the
// level loader the way a level layer loads them, and say nothing while they
// do: a broken entry, an unknown asset or a malformed setting would print a
// line.
#include "GameContentSupport.h"

#include <Korvel/ai/NavMeshQuery.h>
#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/GymComponents.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/components/TriggerComponents.h>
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
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <gtest/gtest.h>

#include <algorithm>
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
		// Only this exact notice passes; any other line the loader prints fails the test.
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
		// Knight counts and camera-track presence per level; the knight total over the table is 1
		// + 1 + 2 + 1 = 5.
		const Case cases[] = {
			{ "L_Level_01_Level", "L_Level_01_NavMesh", "L_Level_01_Settings", 1, true },
			{ "L_Level2_Level", "L_Level2_NavMesh", "L_Level2_Settings", 1, false },
			{ "L_Level_03_Level", "L_Level_03_NavMesh", "L_Level_03_Settings", 2, false },
			{ "L_PhysicsGym_Level", "L_PhysicsGym_NavMesh", "L_PhysicsGym_Settings", 1, true },
		};
		for (const Case& test : cases)
		{
			SCOPED_TRACE(test.level);
			// Reset for every level so that the environment texture checked below comes from this
			// level's load and not from the previous case.
			Korvel::LevelSky::Reset();
			// Capture begins before the scene is created, so it collects everything printed while
			// creating, instantiating, loading the navigation mesh and starting.
			testing::internal::CaptureStdout();
			Korvel::Scene& scene = NewScene();
			// As the level layer's loader thread does it.
			scene.CreatePhysicsScene();
			std::shared_ptr<Korvel::LevelAsset> level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(test.level);
			std::shared_ptr<Korvel::NavmeshAsset> navMesh;
			// Guarded so that capture always ends before the assertion below can leave the test,
			// and a failed load then prints what was captured.
			if (level)
			{
				level->Instantiate(scene);
				// The navigation mesh is loaded between Instantiate and Start, as in the level
				// layer.
				navMesh = Korvel::AssetManager::Get()->GetAsset<Korvel::NavmeshAsset>(test.navMesh);
				scene.Start();
			}
			const std::string output = testing::internal::GetCapturedStdout();
			ASSERT_TRUE(level) << output;

			std::istringstream lines(output);
			// Every captured line must be the known notice; an empty capture passes.
			for (std::string line; std::getline(lines, line);)
			{
				EXPECT_TRUE(IsKnownNotice(line)) << "the level printed: " << line;
			}

			EXPECT_EQ(scene.GetName(), test.level);
			std::filesystem::path settings;
			// Only checks that a settings file with this stem exists in the Level asset folder.
			EXPECT_TRUE(Korvel::FindJsonFile(Korvel::GetAssetPath("Level"), test.settingsStem, settings));
			EXPECT_EQ(Korvel::LevelSky::Get().environmentTexture, "T_CM_Default");

			ASSERT_TRUE(navMesh);
			ASSERT_FALSE(navMesh->GetNavMesh().empty());
			// The first navigation mesh part must hold at least two triangles.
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
			// The player's own group is bit 1 (value 2), and it meets bits 0, 2 and 4, a mask of
			// 21.
			EXPECT_EQ(controller->GetCollisionFilter().word1, (1u << 0) | (1u << 2) | (1u << 4));

			Korvel::Actor exit = scene.FindActor("BP_Level");
			ASSERT_TRUE(exit.IsValid());
			ASSERT_TRUE(exit.HasComponent<Korvel::RigidBodyComponent>());
			EXPECT_EQ(exit.GetComponent<Korvel::RigidBodyComponent>()->GetCollisionFilter().shapeFlags, 4) << "the exit is a trigger";

			int knights = 0;
			for (const Korvel::ActorID id : scene.GetActors())
			{
				const Korvel::Actor actor(id, &scene);
				// Knights are recognised by the actor-name prefix alone, and each one must carry a
				// controller and an animation component.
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

	// The collision set-up plays: the player's capsule falls onto the start
	// floor (top at height 0 in every level) and walks forward on it, and
	// every knight lands on the floor it patrols; the exit volume reports the
	// player that steps into it.
	TEST_F(GameContent, PlayerAndKnightsLandOnTheirFloorsAndThePlayerWalksAndReachesTheExit)
	{
		for (const char* name : { "L_Level_01_Level", "L_Level2_Level", "L_Level_03_Level", "L_PhysicsGym_Level" })
		{
			SCOPED_TRACE(name);
			Korvel::Scene& scene = NewScene();
			scene.CreatePhysicsScene();
			auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(name);
			ASSERT_TRUE(level);
			testing::internal::CaptureStdout();
			level->Instantiate(scene);
			scene.Start();
			testing::internal::GetCapturedStdout();

			// Every actor with a character controller is collected, player and knights alike.
			std::vector<Korvel::CharacterController*> bodies;
			for (const Korvel::ActorID id : scene.GetActors())
			{
				Korvel::Actor actor(id, &scene);
				if (actor.HasComponent<Korvel::CharacterControllerComponent>())
				{
					bodies.push_back(&actor.GetComponent<Korvel::CharacterControllerComponent>()->GetController());
				}
			}
			// At least the player and one knight.
			ASSERT_GE(bodies.size(), 2u);
			constexpr float dt = 1.0f / 60.0f;
			// Holds only the latest Move result per controller, so the check after the loop sees
			// the final frame.
			std::vector<uint8_t> flags(bodies.size(), 0);
			for (int frame = 0; frame < 90; ++frame)
			{
				for (size_t i = 0; i < bodies.size(); ++i)
				{
					// Pushes down 600 units per second, 10 per frame, for 90 frames: up to 900
					// units of fall, enough to reach the floor; bit 4 of the result is read below
					// as standing on something.
					flags[i] = bodies[i]->Move({ 0.0f, -600.0f * dt, 0.0f }, 0.0f, dt);
				}
				scene.GetPhysicsScene()->Step(dt);
			}
			for (size_t i = 0; i < bodies.size(); ++i)
			{
				EXPECT_NE(flags[i] & 4, 0) << "controller " << i << " stands on nothing at " << bodies[i]->GetFootPosition().y;
			}

			Korvel::CharacterController& player = scene.FindActor("BP_Player").GetComponent<Korvel::CharacterControllerComponent>()->GetController();
			// Every level's start floor has its top at height 0, allowing 5 units.
			EXPECT_NEAR(player.GetFootPosition().y, 0.0f, 5.0f);
			const float startZ = player.GetFootPosition().z;
			uint8_t walking = 0;
			for (int frame = 0; frame < 30; ++frame)
			{
				// 400 units per second along z for 30 frames is 200 units expected; the small
				// downward part keeps the capsule pressed on the floor.
				walking = player.Move({ 0.0f, -100.0f * dt, 400.0f * dt }, 0.0f, dt);
				scene.GetPhysicsScene()->Step(dt);
			}
			EXPECT_NEAR(player.GetFootPosition().z - startZ, 200.0f, 10.0f);
			EXPECT_NE(walking & 4, 0);
			// Bit 1 set on the final frame would mean the walk was blocked.
			EXPECT_EQ(walking & 1, 0) << "the player walked into something";

			// Trigger volumes report the player: stepping into the exit
			// reports "BP_Level".
			std::vector<Korvel::ActorID> triggers;
			// Installed only now, so only trigger reports from the exit test below are recorded.
			scene.FindActor("BP_Player").GetComponent<Korvel::CharacterControllerComponent>()->SetOnTrigger(
				[&triggers](const Korvel::CollisionTriggerEvent& aEvent) { triggers.push_back(aEvent.triggerActorID); });
			const Korvel::Actor exit = scene.FindActor("BP_Level");
			// Placing the player on the exit's world position and stepping three frames lets the
			// physics scene report the overlap.
			player.SetPosition(exit.GetTransform()->GetWorldPosition());
			for (int frame = 0; frame < 3; ++frame)
			{
				player.Move({ 0.0f, -1.0f, 0.0f }, 0.0f, dt);
				scene.GetPhysicsScene()->Step(dt);
			}
			EXPECT_NE(std::find(triggers.begin(), triggers.end(), exit.GetID()), triggers.end()) << "the exit reported no trigger";
		}
	}

	// Every knight's patrol points and its start lie over its level's
	// navigation mesh, and a path leads from each point to the next.
	TEST_F(GameContent, KnightsPatrolOnTheNavigationMesh)
	{
		// Counted over all four levels from the level files themselves, not from instantiated
		// scenes.
		int knights = 0;
		for (const char* name : { "L_Level_01_Level", "L_Level2_Level", "L_Level_03_Level", "L_PhysicsGym_Level" })
		{
			SCOPED_TRACE(name);
			auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(name);
			ASSERT_TRUE(level);
			// Drops the trailing "_Level" (6 characters): "L_Level2_Level" becomes "L_Level2",
			// then "L_Level2_NavMesh".
			const std::string stem(std::string_view(name).substr(0, std::string_view(name).size() - 6));
			auto navMesh = Korvel::AssetManager::Get()->GetAsset<Korvel::NavmeshAsset>(stem + "_NavMesh");
			ASSERT_TRUE(navMesh);
			const Korvel::NavMesh& mesh = navMesh->GetNavMesh();
			// The level file's vectors: engine x is its "y", y its "z", z its "x".
			const auto point = [](const rapidjson::Value& aValue) {
				// Example: a file point {x: 1, y: 2, z: 3} becomes engine (2, 3, 1).
				return CommonUtilities::Vector3<float>(aValue["y"].GetFloat(), aValue["z"].GetFloat(), aValue["x"].GetFloat());
			};
			// A missing triangle is recorded as a failure but returns -1, so the other points are
			// still checked; a point that is found must lie in mesh part 0.
			const auto triangleIndex = [&mesh](const CommonUtilities::Vector3<float>& aPoint) {
				const Korvel::NavMeshTriangle* triangle = Korvel::NavMeshQuery::FindTriangleBelow(mesh, aPoint);
				EXPECT_NE(triangle, nullptr) << "no navigation mesh below (" << aPoint.x << ", " << aPoint.y << ", " << aPoint.z << ")";
				if (triangle != nullptr)
				{
					EXPECT_EQ(Korvel::NavMeshQuery::FindPart(mesh, triangle), 0);
				}
				return triangle != nullptr ? triangle->index : -1;
			};
			for (const auto& actor : (*level->GetDocument())["Actors"].GetArray())
			{
				for (const auto& component : actor["Components"].GetArray())
				{
					// Only components whose CustomType is UBP_EnemyComponent_C count as knights.
					if (!component.HasMember("CustomType") || std::string_view(component["CustomType"].GetString()) != "UBP_EnemyComponent_C")
					{
						continue;
					}
					++knights;
					SCOPED_TRACE(actor["Name"].GetString());
					const auto& transform = actor["Transform"];
					// The actor's start is read from transform elements 13, 14 and 12, in the same
					// axis order as the patrol points.
					triangleIndex({ transform[13].GetFloat(), transform[14].GetFloat(), transform[12].GetFloat() });
					std::vector<std::int32_t> patrol;
					for (const auto& property : component["Properties"].GetArray())
					{
						if (std::string_view(property["Name"].GetString()) == "PatrolPoints")
						{
							for (const auto& value : property["Value"].GetArray())
							{
								patrol.push_back(triangleIndex(point(value)));
							}
						}
					}
					// A patrol needs at least two points before a path between them is meaningful.
					ASSERT_GE(patrol.size(), 2u);
					for (size_t i = 0; i < patrol.size(); ++i)
					{
						std::vector<Korvel::NavMeshTriangle> path;
						const std::int32_t from = patrol[i];
						// Wraps around so the patrol is closed: with three points the pairs are
						// 0→1, 1→2 and 2→0.
						const std::int32_t to = patrol[(i + 1) % patrol.size()];
						// Points without a triangle have already failed, so no path search is made
						// for them.
						if (from >= 0 && to >= 0)
						{
							EXPECT_TRUE(Korvel::NavMeshQuery::FindPath(mesh, from, to, path)) << "patrol point " << i;
						}
					}
				}
			}
		}
		// Matches the knight counts of the level table above.
		EXPECT_EQ(knights, 5);
	}

	// The gameplay entries become their components with the settings the
	// descriptions give: one of each kind is on the test ground.
	TEST_F(GameContent, GameplayEntriesOfTheTestGroundBecomeTheirComponents)
	{
		Korvel::Scene& scene = NewScene();
		scene.CreatePhysicsScene();
		auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("L_PhysicsGym_Level");
		ASSERT_TRUE(level);
		testing::internal::CaptureStdout();
		// Only instantiated, not started; the output is captured and discarded because this test
		// is about components, not messages.
		level->Instantiate(scene);
		testing::internal::GetCapturedStdout();
		// A missing name is reported, but the actor is still returned, so the checks after it run
		// on it.
		const auto actor = [&scene](const char* aName) {
			const Korvel::Actor found = scene.FindActor(aName);
			EXPECT_TRUE(found.IsValid()) << aName;
			return found;
		};

		EXPECT_TRUE(actor("BP_Spring_01").HasComponent<Korvel::SpringComponent>());
		ASSERT_TRUE(actor("BP_HurtBox_01").HasComponent<Korvel::DamageComponent>());
		EXPECT_EQ(actor("BP_HurtBox_01").GetComponent<Korvel::DamageComponent>()->GetDamage(), 1);
		EXPECT_TRUE(actor("BP_Scroll_01").HasComponent<Korvel::HealthPickUpComponent>());
		EXPECT_TRUE(actor("BP_Health_01").HasComponent<Korvel::HealthPickUpComponent>());
		EXPECT_TRUE(actor("BP_DebugCheckpoint_01").HasComponent<Korvel::DebugCheckpoint>());
		EXPECT_TRUE(actor("BP_RestartBox_01").HasComponent<Korvel::DeathColliderComponent>());
		EXPECT_TRUE(actor("BP_MovingPlatform_Slide").HasComponent<Korvel::MovingPlatformComponent>());

		// A gate: a barrier that its switch's target moves out of the way.
		const Korvel::Actor gate = actor("BP_Gate_01");
		EXPECT_TRUE(gate.HasComponent<Korvel::BarrierComponent>());
		EXPECT_TRUE(gate.HasComponent<Korvel::InteracteeComponent>());
		EXPECT_TRUE(gate.HasComponent<Korvel::MovingPlatformComponent>());
		ASSERT_TRUE(actor("BP_Switch_Gate").HasComponent<Korvel::InteractComponent>());
		// The switch's target list must be exactly the gate.
		EXPECT_EQ(actor("BP_Switch_Gate").GetComponent<Korvel::InteractComponent>()->myTargetNames, std::vector<std::string>{ "BP_Gate_01" });
		const auto* fireballTarget = actor("BP_Target_Fireball").GetComponent<Korvel::InteractComponent>();
		ASSERT_NE(fireballTarget, nullptr);
		// This target reacts to fireballs only, not to the player.
		EXPECT_FALSE(fireballTarget->myPlayerInteract);
		EXPECT_TRUE(fireballTarget->myFireballInteract);

		// The camera the game layer looks for, on its track.
		const Korvel::Actor camera = actor("UBP_CameraDollytrackSpline");
		EXPECT_TRUE(camera.HasComponent<Korvel::CameraComponent>());
		ASSERT_TRUE(camera.HasComponent<Korvel::RailCameraComponent>());
		const auto* rail = camera.GetComponent<Korvel::RailCameraComponent>();
		// The dolly track has four points and the look-at track two; the dolly track's length must
		// exceed 1000 units.
		EXPECT_EQ(rail->GetDollyTrack().GetPoints().size(), 4u);
		EXPECT_EQ(rail->GetLookAtTrack().GetPoints().size(), 2u);
		EXPECT_GT(rail->GetDollyTrack().GetTotalLength(), 1000.0f);

		ASSERT_TRUE(actor("BP_Knight_01").HasComponent<Korvel::ActorSettingsComponent>());
		EXPECT_TRUE(actor("BP_Knight_01").GetComponent<Korvel::ActorSettingsComponent>()->GetSettings());
		EXPECT_TRUE(actor("EffectGym_01").HasComponent<Korvel::VFXGymComponent>());
		EXPECT_TRUE(actor("Statue_01").HasComponent<Korvel::AnimationGymComponent>());
		EXPECT_TRUE(actor("Sound_01").HasComponent<Korvel::AudioComponent>());
	}

	TEST_F(GameContent, KnightSettingsHoldEveryValueTheEnemiesRead)
	{
		// Both knight kinds' settings assets must hold every key the enemy code reads.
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
				// Passes only if the key exists and the stored variant holds the alternative with
				// index aKind.
				return found != category.end() && found->second.index() == aKind;
			};
			for (const char* key : { "VerticalFOV", "HorizontalFOV", "ViewDistance", "360ViewDistance" })
			{
				// The sight values are expected to hold alternative 2, as the movement values do;
				// Damage is expected to hold alternative 0.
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
