// The level table: the order of the levels and their music.
#include "Game/LevelTable.h"

#include <gtest/gtest.h>

namespace
{
	TEST(LevelTable, EachLevelHasItsMusicAndTheThirdLeadsBackToTheFirst)
	{
		struct Case
		{
			const char* level;
			const char* music;
			const char* next;
			const char* nextMusic;
		};
		const Case cases[] = {
			{ "L_Level_01_Level", "event:/Music_level_1", "L_Level2_Level", "event:/Music_level_2" },
			{ "L_Level2_Level", "event:/Music_level_2", "L_Level_03_Level", "event:/Music_level_3" },
			{ "L_Level_03_Level", "event:/Music_level_3", "L_Level_01_Level", "event:/Music_level_1" },
		};
		for (const Case& test : cases)
		{
			const LevelEntry* entry = FindLevelEntry(test.level);
			ASSERT_NE(entry, nullptr) << test.level;
			EXPECT_EQ(entry->music, test.music);
			EXPECT_EQ(entry->nextLevel, test.next);
			EXPECT_EQ(entry->nextMusic, test.nextMusic);
			// Every next level is itself in the table.
			EXPECT_NE(FindLevelEntry(entry->nextLevel), nullptr);
		}
		for (const char* unknown : { "l_level_01_level", "L_PhysicsGym_Level", "" })
		{
			EXPECT_EQ(FindLevelEntry(unknown), nullptr) << unknown;
			EXPECT_FALSE(ChangeToNextLevel(unknown));
		}
	}
}

#include "Game/EnemyComponent.h"
#include "Game/GameLayer.h"
#include "Game/PlayerController.h"

#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/animation/FootSolverComponent.h>
#include <Korvel/components/PlayerActorQuery.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/level/LevelSky.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
	// The game's levels from the repository's asset folder, loaded by a game
	// layer on its loader thread as the game loads them (without an
	// application: nothing is pushed, calls meant for the main thread are
	// made at once).
	class GameLayerLevels : public testing::Test
	{
	protected:
		void SetUp() override
		{
			Korvel::SetActorRegistry(&myRegistry);
			Korvel::PhysicsEngine::Create();
			Korvel::PhysicsEngine::Get()->Init(0);
			Korvel::LevelSky::Reset();
			Korvel::SetAssetRoot((std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets").string());
			Korvel::AssetManager::Get()->Init();
			// As the application registers them at start-up (canvases run graphs).
			RegisterScriptGraphBuiltins();
			RegisterEngineScriptNodes();
			RegisterGameServices();
		}
		void TearDown() override
		{
			Korvel::SetPlayerTagHandler(nullptr);
			Korvel::SetEnemyComponentAdder(nullptr);
			Korvel::SetPlayerDamageHandler(nullptr);
			Korvel::SetScriptGameServices({});
			Korvel::SetPlayerActorQuery({});
			Korvel::SetMainCameraActor(Korvel::Actor());
			Korvel::AssetManager::Destroy();
			Korvel::SetAssetRoot("");
			Korvel::PhysicsEngine::Destroy();
			Korvel::SetActorRegistry(nullptr);
		}

		static bool WaitForLoad(const GameLayer& aLayer)
		{
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
			while (!aLayer.IsLoaded() && !aLayer.HasLoadFailed() && std::chrono::steady_clock::now() < deadline)
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			return aLayer.IsLoaded();
		}

		Korvel::ActorRegistry myRegistry;
	};

	TEST_F(GameLayerLevels, TheLoaderSetsUpThePlayerAndTheCameraAndThePlayerLands)
	{
		struct Case
		{
			const char* level;
			bool fireballUnlocked;
		};
		for (const Case test : { Case{ "L_Level_01_Level", false }, Case{ "L_Level2_Level", true } })
		{
			SCOPED_TRACE(test.level);
			auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(test.level);
			ASSERT_TRUE(level);
			GameLayer layer(level);
			Korvel::Camera camera;
			Korvel::GetCameraEvent early(&camera);
			layer.OnEvent(early);
			EXPECT_FALSE(early.handled) << "no camera before the level is loaded";

			layer.OnAttach();
			ASSERT_TRUE(WaitForLoad(layer));
			const Korvel::Actor player = layer.GetPlayer();
			ASSERT_TRUE(player.IsValid());
			EXPECT_TRUE(player.HasComponent<PlayerController>());
			EXPECT_TRUE(player.HasComponent<Korvel::StateMachineComponent>());
			EXPECT_TRUE(player.HasComponent<Korvel::FootSolverComponent>());
			EXPECT_TRUE(player.HasComponent<Korvel::SaveDataComponent>());
			EXPECT_EQ(player.GetComponent<PlayerController>()->IsFireballUnlocked(), test.fireballUnlocked);

			const Korvel::Actor cameraActor = layer.GetCameraActor();
			ASSERT_TRUE(cameraActor.IsValid());
			EXPECT_EQ(Korvel::GetMainCameraActor().GetID(), cameraActor.GetID());
			ASSERT_TRUE(cameraActor.HasComponent<Korvel::CameraComponent>());
			EXPECT_EQ(cameraActor.GetComponent<Korvel::CameraComponent>()->GetTarget().GetID(), player.GetID());

			Korvel::GetCameraEvent query(&camera);
			layer.OnEvent(query);
			EXPECT_TRUE(query.handled);

			// The knights' trees gave each its enemy component.
			int knights = 0;
			for (const Korvel::ActorID id : layer.GetScene()->GetActors())
			{
				if (layer.GetScene()->GetActorName(id).starts_with("BP_Knight_"))
				{
					++knights;
					EXPECT_TRUE(Korvel::Actor(id, layer.GetScene()).HasComponent<EnemyComponent>());
				}
			}
			EXPECT_GE(knights, 1);

			// Frames as the application runs them: the player comes to rest on
			// the start floor (top at height 0).
			for (int frame = 0; frame < 120; ++frame)
			{
				layer.OnUpdate(1.0f / 60.0f);
				layer.OnLateUpdate(1.0f / 60.0f);
			}
			EXPECT_TRUE(player.GetComponent<PlayerController>()->IsOnGround());
			const auto feet = player.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetFootPosition();
			EXPECT_NEAR(feet.y, 0.0f, 5.0f);
			layer.OnDetach();
		}
	}
}

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>

namespace
{
	// A blocking UI layer above the game layer (the pause menu) stops the
	// level's updates and late updates; once it is gone the level runs again.
	TEST_F(GameLayerLevels, ABlockingLayerAbovePausesTheLevel)
	{
		Korvel::LayerStack stack;
		auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("L_Level2_Level");
		ASSERT_TRUE(level);
		GameLayer* game = stack.PushLayer<GameLayer>(level);
		stack.ProcessPending();
		ASSERT_TRUE(WaitForLoad(*game));
		const Korvel::Actor player = game->GetPlayer();
		ASSERT_TRUE(player.IsValid());
		auto step = [&](int aFrames) {
			for (int frame = 0; frame < aFrames; ++frame)
			{
				game->UpdateIn(&stack, 1.0f / 60.0f);
				game->OnLateUpdate(1.0f / 60.0f);
			}
		};
		auto feetY = [&]() { return player.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetFootPosition().y; };
		step(1);
		EXPECT_FALSE(game->IsPaused());

		auto canvas = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("PauseMenu_Canvas");
		ASSERT_TRUE(canvas);
		Korvel::UILayer* pause = stack.PushLayer<Korvel::UILayer>(canvas);
		pause->SetBlockUpdatesBelow(true);
		stack.ProcessPending();
		// The player stands in the air at the start: paused, it does not fall.
		const float before = feetY();
		step(20);
		EXPECT_TRUE(game->IsPaused());
		EXPECT_EQ(feetY(), before);

		stack.PopLayer(pause);
		stack.ProcessPending();
		step(60);
		EXPECT_FALSE(game->IsPaused());
		EXPECT_TRUE(player.GetComponent<PlayerController>()->IsOnGround());
		stack.DetachAll();
	}
}

#include <Korvel/components/PlayerActorQuery.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>

#include <fstream>

namespace
{
	// A level actor tagged "Player" gets the game's player component once the
	// game's services are in, and the game layer's set-up keeps that one.
	TEST(PlayerTag, TheTagGivesTheActorOnePlayerController)
	{
		Korvel::ActorRegistry registry;
		Korvel::SetActorRegistry(&registry);
		Korvel::PhysicsEngine::Create();
		Korvel::PhysicsEngine::Get()->Init(0);
		const std::filesystem::path folder = std::filesystem::temp_directory_path() / "KorvelGamePlayerTag";
		std::filesystem::create_directories(folder);
		const std::filesystem::path file = folder / "Tagged_Level.json";
		std::ofstream(file) << R"({"Actors":[
			{"Name":"Hero","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],"Tags":["CharacterController","Player"]},
			{"Name":"Extra","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],"Tags":["player"]}]})";
		{
			Korvel::LevelAsset level;
			level.SetName("Tagged_Level");
			ASSERT_TRUE(level.Load(file));
			RegisterGameServices();
			Korvel::Scene scene;
			scene.CreatePhysicsScene();
			testing::internal::CaptureStdout();
			level.Instantiate(scene);
			testing::internal::GetCapturedStdout();
			const Korvel::Actor hero = scene.FindActor("Hero");
			ASSERT_TRUE(hero.HasComponent<PlayerController>());
			EXPECT_FALSE(scene.FindActor("Extra").HasComponent<PlayerController>()) << "tags match case-sensitively";
			const size_t actors = scene.GetActors().size();
			hero.GetOrAddComponent<PlayerController>();
			EXPECT_EQ(scene.GetActors().size(), actors) << "no second set of fireballs";
			Korvel::SetPlayerTagHandler(nullptr);
			Korvel::SetScriptGameServices({});
			Korvel::SetPlayerActorQuery({});
		}
		std::filesystem::remove_all(folder);
		Korvel::PhysicsEngine::Destroy();
		Korvel::SetActorRegistry(nullptr);
	}
}
