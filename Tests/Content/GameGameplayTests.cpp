// The gameplay components the game's levels place act in those levels: the
// level start and the checkpoints are recorded for respawns, moving
// platforms ride their legs (gated ones once their switch is thrown), and the
// camera track runs to its end and hands over to follow mode.
#include "GameContentSupport.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/Checkpoints.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
	using KorvelTest::GameContent;
	constexpr float theFrame = 1.0f / 60.0f;

	TEST_F(GameContent, EachLevelsGameplayComponentsAct)
	{
		struct Case
		{
			const char* level;
			size_t checkpoints;
			size_t platforms;
			bool cameraTrack;
		};
		const Case cases[] = {
			{ "L_Level_01_Level", 1, 1, true },
			{ "L_Level2_Level", 2, 2, false },
			{ "L_Level_03_Level", 2, 2, false },
			{ "L_PhysicsGym_Level", 1, 5, true },
		};
		for (const Case& test : cases)
		{
			SCOPED_TRACE(test.level);
			Korvel::Scene& scene = NewScene();
			scene.CreatePhysicsScene();
			std::shared_ptr<Korvel::LevelAsset> level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(test.level);
			ASSERT_TRUE(level);
			level->Instantiate(scene);
			scene.Start();

			// A respawn finds the player's start and the level's checkpoints.
			const Korvel::Actor player = scene.FindActor("BP_Player");
			ASSERT_TRUE(player.IsValid());
			const auto start = Korvel::GetSavedStartPosition(player);
			ASSERT_TRUE(start.has_value()) << "the level start was not recorded";
			EXPECT_LT((*start - player.GetWorldPosition()).Length(), 1e-3f);
			EXPECT_EQ(Korvel::CollectCheckpointPositions(scene).size(), test.checkpoints);

			// Platforms: ungated ones leave their start within a second; gated
			// ones wait there until a switch triggers them.
			std::vector<Korvel::Actor> platforms;
			for (const Korvel::ActorID id : scene.GetActors())
			{
				const Korvel::Actor actor(id, &scene);
				if (actor.HasComponent<Korvel::MovingPlatformComponent>())
				{
					platforms.push_back(actor);
				}
			}
			ASSERT_EQ(platforms.size(), test.platforms);
			const auto run = [&](int aFrames) {
				for (int i = 0; i < aFrames; ++i)
				{
					for (const Korvel::Actor& platform : platforms)
					{
						platform.GetComponent<Korvel::MovingPlatformComponent>()->UpdateIn(nullptr, theFrame);
					}
				}
			};
			// How far a platform's pose is from where the level placed it (a
			// turning platform may hardly move).
			std::vector<CommonUtilities::Matrix4x4<float>> placed;
			for (const Korvel::Actor& platform : platforms)
			{
				placed.push_back(platform.GetWorldMatrix());
			}
			const auto away = [&](size_t aIndex) {
				const auto now = platforms[aIndex].GetWorldMatrix();
				float largest = 0.0f;
				for (int row = 0; row < 4; ++row)
				{
					for (int column = 0; column < 4; ++column)
					{
						largest = std::max(largest, std::abs(now(row, column) - placed[aIndex](row, column)));
					}
				}
				return largest;
			};
			run(60);
			for (size_t i = 0; i < platforms.size(); ++i)
			{
				SCOPED_TRACE(std::string(scene.GetActorName(platforms[i].GetID())));
				const auto* component = platforms[i].GetComponent<Korvel::MovingPlatformComponent>();
				if (component->IsGated())
				{
					EXPECT_LT(away(i), 1e-3f) << "a gated platform waits for its switch";
				}
				else if (component->myEndPosition != component->myStartPosition)
				{
					EXPECT_GT(away(i), 0.1f);
				}
			}
			for (const Korvel::ActorID id : scene.GetActors())
			{
				const Korvel::Actor actor(id, &scene);
				if (actor.HasComponent<Korvel::InteractComponent>())
				{
					auto* source = actor.GetComponent<Korvel::InteractComponent>();
					EXPECT_TRUE(source->Interact(true, !source->myFireballInteract || source->myPlayerInteract));
					for (const std::string& name : source->myTargetNames)
					{
						const Korvel::Actor target = scene.FindActor(name);
						ASSERT_TRUE(target.IsValid()) << name;
						EXPECT_TRUE(target.GetComponent<Korvel::InteracteeComponent>()->IsTriggered()) << name;
					}
				}
			}
			run(60);
			for (size_t i = 0; i < platforms.size(); ++i)
			{
				const auto* component = platforms[i].GetComponent<Korvel::MovingPlatformComponent>();
				if (component->IsGated() && component->myEndPosition != component->myStartPosition)
				{
					SCOPED_TRACE(std::string(scene.GetActorName(platforms[i].GetID())));
					EXPECT_GT(away(i), 0.1f) << "triggered, it rides";
				}
			}

			// The camera track runs to its end and hands over to follow mode.
			const Korvel::Actor track = scene.FindActor("UBP_CameraDollytrackSpline");
			ASSERT_EQ(track.IsValid(), test.cameraTrack);
			if (track.IsValid())
			{
				auto* camera = track.GetComponent<Korvel::CameraComponent>();
				auto* rail = track.GetComponent<Korvel::RailCameraComponent>();
				ASSERT_TRUE(rail->CanRun());
				camera->SetMode(1);
				bool reachedEnd = false;
				int frames = 0;
				for (; frames < 60 * 120 && camera->GetMode() != 0; ++frames)
				{
					rail->Update(theFrame);
					reachedEnd = reachedEnd || rail->IsFinished();
					camera->Update(theFrame);
				}
				EXPECT_EQ(camera->GetMode(), 0);
				EXPECT_TRUE(reachedEnd);
				EXPECT_GT(frames, 60) << "the rail ran rather than handing back at once";
			}
		}
	}
}
