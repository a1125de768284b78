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
#include <Korvel/layers/UILayer.h>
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
			Korvel::SetAssetRoot(myAssetRoot.string());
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
		// A derived fixture may give its own folder before SetUp.
		std::filesystem::path myAssetRoot = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets";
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

#include "Game/LevelTable.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/core/InputEvents.h>
#include <Korvel/input/Input.h>
#include <Korvel/input/PlatformEvent.h>
#include <Korvel/input/Window.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>

#include <SDL2/SDL_keycode.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
	// The game's input map as the current input, its keys pressed by hand.
	class GameplayInput
	{
	public:
		GameplayInput()
		{
			myInput.AddInputMap(Korvel::MakeGameplayInputMap());
			Korvel::Input::SetInstance(&myInput);
		}
		~GameplayInput() { Korvel::Input::SetInstance(nullptr); }

		Korvel::Input& Get() { return myInput; }
		void Key(SDL_Keycode aKey, bool aDown)
		{
			Korvel::PlatformEvent event;
			event.type = aDown ? Korvel::PlatformEvent::Type::KeyDown : Korvel::PlatformEvent::Type::KeyUp;
			event.keycode = aKey;
			myInput.ProcessEvent(event);
		}

	private:
		Korvel::Input myInput;
	};

	// "Pause" opens the pause menu as a blocking UI layer above the game
	// layer, which stops the level's updates and late updates; pressed again
	// while paused it opens no second menu; once the menu is gone the level
	// runs again. The left mouse button orbits the camera with the mouse and
	// 'L' flips mouse look.
	TEST_F(GameLayerLevels, PauseOpensOneBlockingMenuAndTheMouseOrbitsTheCamera)
	{
		GameplayInput gameplay;
		Korvel::Input& input = gameplay.Get();
		auto key = [&gameplay](SDL_Keycode aKey, bool aDown) { gameplay.Key(aKey, aDown); };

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
				input.EndFrame();
				stack.ProcessPending();
			}
		};
		auto feetY = [&]() { return player.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetFootPosition().y; };
		step(1);
		EXPECT_FALSE(game->IsPaused());

		// The mouse orbits the camera while the left button is held.
		auto* camera = game->GetCameraActor().GetComponent<Korvel::CameraComponent>();
		const float yaw = camera->GetYaw();
		const float pitch = camera->GetPitch();
		Korvel::PlatformEvent motion;
		motion.type = Korvel::PlatformEvent::Type::MouseMotion;
		motion.xRelative = 10;
		motion.yRelative = -5;
		input.ProcessEvent(motion);
		Korvel::KeyPressedEvent held(1);
		game->OnEvent(held);
		EXPECT_FALSE(held.handled);
		EXPECT_FLOAT_EQ(camera->GetYaw(), yaw + 2.0f);
		EXPECT_FLOAT_EQ(camera->GetPitch(), pitch - 1.0f);
		Korvel::KeyPressedEvent other(2);
		game->OnEvent(other);
		EXPECT_FLOAT_EQ(camera->GetYaw(), yaw + 2.0f) << "only the left button orbits";
		input.EndFrame();
		// 'L' flips mouse look.
		ASSERT_TRUE(player.GetComponent<PlayerController>()->IsMouseLookEnabled());
		Korvel::KeyDownEvent look('L');
		game->OnEvent(look);
		EXPECT_FALSE(player.GetComponent<PlayerController>()->IsMouseLookEnabled());
		game->OnEvent(look);
		EXPECT_TRUE(player.GetComponent<PlayerController>()->IsMouseLookEnabled());

		// "Pause" (Escape): the menu is queued and blocks from the next frame.
		const size_t layers = stack.GetLayerCount();
		key(SDLK_ESCAPE, true);
		step(1);
		key(SDLK_ESCAPE, false);
		ASSERT_EQ(stack.GetLayerCount(), layers + 1);
		auto* pause = dynamic_cast<Korvel::UILayer*>(stack.GetLayer(stack.GetLayerCount() - 1));
		ASSERT_NE(pause, nullptr);
		EXPECT_TRUE(pause->GetBlockUpdatesBelow());
		// The player stands in the air at the start: paused, it does not fall.
		const float before = feetY();
		step(20);
		EXPECT_TRUE(game->IsPaused());
		EXPECT_EQ(feetY(), before);
		key(SDLK_ESCAPE, true);
		step(1);
		key(SDLK_ESCAPE, false);
		EXPECT_EQ(stack.GetLayerCount(), layers + 1) << "no second pause menu while paused";

		stack.PopLayer(pause);
		stack.ProcessPending();
		step(60);
		EXPECT_FALSE(game->IsPaused());
		EXPECT_TRUE(player.GetComponent<PlayerController>()->IsOnGround());
		stack.DetachAll();
	}

	// An empty level and a one-element pause menu in a folder of their own,
	// whose files a test may break.
	class GameLayerOwnFolder : public GameLayerLevels
	{
	protected:
		GameLayerOwnFolder()
		{
			myAssetRoot = std::filesystem::temp_directory_path() / ("korvel-game-" + std::to_string(std::random_device()()));
			std::filesystem::create_directories(myAssetRoot / "UI");
			std::ofstream(myAssetRoot / "Test_Level.json") << R"({"Actors": []})";
			std::ofstream(myAssetRoot / "UI/PauseMenu_Canvas.json") << R"({"Elements": [{"DisplayName": "ResumeButton"}]})";
		}
		~GameLayerOwnFolder() override
		{
			std::error_code error;
			std::filesystem::remove_all(myAssetRoot, error);
		}
	};

	// The pause menu's canvas is held while the level plays: a save of its
	// file that does not parse is refused in one line, and "Pause" still
	// opens the last good menu (once, it said the canvas was missing and the
	// way to quit was gone).
	TEST_F(GameLayerOwnFolder, ABrokenSaveOfThePauseCanvasKeepsTheLastGoodMenu)
	{
		GameplayInput gameplay;

		Korvel::LayerStack stack;
		auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("Test_Level");
		ASSERT_TRUE(level);
		GameLayer* game = stack.PushLayer<GameLayer>(level);
		stack.ProcessPending();
		ASSERT_TRUE(WaitForLoad(*game));

		std::string garbage(700, '\0');
		std::mt19937 random(52);
		for (char& byte : garbage)
			byte = static_cast<char>(random() & 0xFF);
		std::ofstream(myAssetRoot / "UI/PauseMenu_Canvas.json", std::ios::binary | std::ios::trunc) << garbage;
		// The watcher's poll reports the change before it returns.
		Korvel::AssetManager::Get()->GetFileWatcher().Poll();
		testing::internal::CaptureStdout();
		Korvel::AssetManager::Get()->ProcessPendingReloads();

		const size_t layers = stack.GetLayerCount();
		gameplay.Key(SDLK_ESCAPE, true);
		game->UpdateIn(&stack, 1.0f / 60.0f);
		stack.ProcessPending();
		const std::string output = testing::internal::GetCapturedStdout();

		const std::string refused = "Could not reload \"PauseMenu_Canvas\" from " + (myAssetRoot / "UI/PauseMenu_Canvas.json").string() + ": not valid JSON at byte ";
		EXPECT_NE(output.find(refused), std::string::npos) << output;
		EXPECT_EQ(output.find("is missing"), std::string::npos) << output;
		ASSERT_EQ(stack.GetLayerCount(), layers + 1) << output;
		auto* pause = dynamic_cast<Korvel::UILayer*>(stack.GetLayer(stack.GetLayerCount() - 1));
		ASSERT_NE(pause, nullptr);
		EXPECT_TRUE(pause->GetBlockUpdatesBelow());
		EXPECT_TRUE(pause->GetScene()->FindActor("ResumeButton").IsValid()) << "the last good menu";
		stack.DetachAll();
	}

	// Touching the level exit pops the level layers below the overlays,
	// queues the next level's game layer and starts its music; a level the
	// game does not know changes nothing.
	TEST_F(GameLayerLevels, ALevelChangeReplacesTheLevelLayersAndStartsTheNextMusic)
	{
		const std::filesystem::path folder = std::filesystem::temp_directory_path() / "KorvelGameLevelChange";
		std::filesystem::create_directories(folder);
		struct RemoveFolder
		{
			std::filesystem::path path;
			~RemoveFolder() { std::filesystem::remove_all(path); }
		} removeFolder{ folder };
		std::ofstream(folder / "Tiny_Level.json") << R"({"Actors":[]})";
		auto tiny = std::make_shared<Korvel::LevelAsset>();
		tiny->SetName("Tiny_Level");
		ASSERT_TRUE(tiny->Load(folder / "Tiny_Level.json"));

		struct Plain : Korvel::Layer
		{
			std::string_view GetName() const override { return "Plain"; }
		};
		Korvel::LayerStack stack;
		Korvel::Layer* plain = stack.PushLayer<Plain>();
		stack.PushLayer<Korvel::LevelLayer>(tiny);
		stack.PushLayer<Korvel::LevelLayer>(tiny);
		Korvel::Layer* overlay = stack.PushOverlay<Korvel::LevelLayer>(tiny);
		stack.ProcessPending();
		ASSERT_EQ(stack.GetLayerCount(), 4u);

		std::vector<std::string> music;
		const auto play = [&music](std::string_view aMusic) { music.emplace_back(aMusic); };
		EXPECT_FALSE(ChangeToNextLevelIn(stack, "Tiny_Level", play));
		stack.ProcessPending();
		EXPECT_EQ(stack.GetLayerCount(), 4u);
		EXPECT_TRUE(music.empty());

		EXPECT_TRUE(ChangeToNextLevelIn(stack, "L_Level_03_Level", play));
		stack.ProcessPending();
		ASSERT_EQ(stack.GetLayerCount(), 3u);
		EXPECT_EQ(stack.GetLayer(0), plain);
		const auto* next = dynamic_cast<GameLayer*>(stack.GetLayer(1));
		ASSERT_NE(next, nullptr);
		EXPECT_EQ(next->GetLevel()->GetName(), "L_Level_01_Level");
		EXPECT_EQ(stack.GetLayer(2), overlay) << "overlays stay";
		EXPECT_EQ(music, std::vector<std::string>{ "event:/Music_level_1" });
		stack.DetachAll();
	}

	// Play clears the stack before the level is looked up: when the level has
	// no file, the game puts its main menu back rather than a black screen.
	TEST_F(GameLayerLevels, AMissingLevelBringsBackTheMainMenu)
	{
		const Korvel::ScriptGameServices& services = Korvel::GetScriptGameServices();
		ASSERT_TRUE(services.levelMissing);
		Korvel::LayerStack stack;
		services.levelMissing(stack);
		stack.ProcessPending();
		ASSERT_EQ(stack.GetLayerCount(), 1u);
		const auto* menu = dynamic_cast<const Korvel::UILayer*>(stack.GetLayer(0));
		ASSERT_NE(menu, nullptr);
		EXPECT_EQ(menu->GetCanvas()->GetName(), "MainMenu_Canvas");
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

#include <Korvel/ecs/TransformComponent.h>

namespace
{
	// The first level as the game plays it, at frame steps from 60 frames a
	// second down to 2: the player stands still for a minute without sinking
	// or drifting, and a fall off the start island's edge ends in the restart
	// box below, one point of health lost and a respawn on solid ground.
	TEST_F(GameLayerLevels, AtAnyFrameRateTheIdlePlayerStaysAndEveryFallEndsInARespawn)
	{
		auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("L_Level_01_Level");
		ASSERT_TRUE(level);
		GameLayer layer(level);
		layer.OnAttach();
		ASSERT_TRUE(WaitForLoad(layer));
		const Korvel::Actor player = layer.GetPlayer();
		PlayerController& controller = *player.GetComponent<PlayerController>();
		Korvel::CharacterController& body = player.GetComponent<Korvel::CharacterControllerComponent>()->GetController();
		const auto frames = [&layer](float aSeconds, float aStep) {
			for (float time = 0.0f; time < aSeconds; time += aStep)
			{
				layer.OnUpdate(aStep);
				layer.OnLateUpdate(aStep);
			}
		};

		frames(2.0f, 1.0f / 60.0f);
		ASSERT_TRUE(controller.IsOnGround());
		const auto start = body.GetFootPosition();
		for (int i = 0; i < 300; ++i)
		{
			frames(0.2f, 0.2f);
			const auto feet = body.GetFootPosition();
			ASSERT_TRUE(controller.IsOnGround()) << "after " << (i + 1) * 0.2f << " s";
			ASSERT_NEAR(feet.y, start.y, 1.0f) << "after " << (i + 1) * 0.2f << " s";
			ASSERT_NEAR(feet.x, start.x, 1.0f);
			ASSERT_NEAR(feet.z, start.z, 1.0f);
		}

		int health = controller.GetHealth();
		for (const float step : { 1.0f / 60.0f, 0.5f })
		{
			SCOPED_TRACE(step);
			// Just past the island's left edge (x = -600), in the air.
			body.SetPosition({ -700.0f, 100.0f, 600.0f });
			float time = 0.0f;
			bool fell = false;
			for (; time < 15.0f && !(fell && controller.IsOnGround()); time += step)
			{
				frames(step, step);
				fell = fell || body.GetFootPosition().y < -1000.0f;
			}
			EXPECT_TRUE(fell);
			EXPECT_EQ(controller.GetHealth(), health - 1) << "the restart box takes one point";
			EXPECT_TRUE(controller.IsOnGround()) << "still falling after " << time << " s";
			EXPECT_GT(body.GetFootPosition().y, -1.0f) << "respawned on a floor";
			health = controller.GetHealth();
		}
		layer.OnDetach();
	}
}
