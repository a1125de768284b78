// The game's own levels played headless, without the renderer: each level of
// the asset folder is loaded as the game layer loads it (physics scene,
// level, the player component on "BP_Player", start), and the player lands
// on the start floor and runs forward with the keys a player would press,
// while nothing is printed.
#include "Game/PlayerController.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/input/Input.h>
#include <Korvel/input/Window.h>
#include <Korvel/input/PlatformEvent.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace
{
	constexpr float theFrame = 1.0f / 60.0f;

	class GameLevelRun : public testing::Test
	{
	protected:
		void SetUp() override
		{
			Korvel::SetActorRegistry(&myRegistry);
			Korvel::PhysicsEngine::Create();
			Korvel::PhysicsEngine::Get()->Init(0);
			myInput.AddInputMap(Korvel::MakeGameplayInputMap());
			Korvel::Input::SetInstance(&myInput);
			Korvel::SetAssetRoot((std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets").string());
			Korvel::AssetManager::Get()->Init();
		}

		void TearDown() override
		{
			myScene.reset();
			Korvel::AssetManager::Destroy();
			Korvel::SetAssetRoot("");
			Korvel::Input::SetInstance(nullptr);
			Korvel::PhysicsEngine::Destroy();
			Korvel::SetActorRegistry(nullptr);
		}

		void Key(SDL_Keycode aKey, bool aDown)
		{
			Korvel::PlatformEvent event;
			event.type = aDown ? Korvel::PlatformEvent::Type::KeyDown : Korvel::PlatformEvent::Type::KeyUp;
			event.keycode = aKey;
			myInput.ProcessEvent(event);
		}

		// One frame as a level layer runs it: update, late update (physics), input's end.
		void Frames(int aCount)
		{
			for (int i = 0; i < aCount; ++i)
			{
				myScene->Update(theFrame);
				myScene->LateUpdate(theFrame);
				myInput.EndFrame();
			}
		}

		Korvel::ActorRegistry myRegistry;
		Korvel::Input myInput;
		std::unique_ptr<Korvel::Scene> myScene;
	};

	// The level loader's notice for static meshes and lights, whose renderer
	// components are not built yet; anything else is a fault.
	bool IsKnownNotice(const std::string& aLine)
	{
		return aLine.find("mesh or light entries not created: their components are not part of this build") != std::string::npos;
	}

	TEST_F(GameLevelRun, ThePlayerLandsAndRunsForwardInEachLevelSilently)
	{
		for (const char* name : { "L_Level_01_Level", "L_Level2_Level", "L_Level_03_Level", "L_PhysicsGym_Level" })
		{
			SCOPED_TRACE(name);
			auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(name);
			ASSERT_TRUE(level);
			myScene = std::make_unique<Korvel::Scene>();
			myScene->CreatePhysicsScene();

			testing::internal::CaptureStdout();
			level->Instantiate(*myScene);
			Korvel::Actor player = myScene->FindActor("BP_Player");
			if (player.IsValid())
			{
				// As the game layer equips the player before the scene starts.
				player.AddComponent<PlayerController>();
			}
			myScene->Start();
			Frames(60);
			const std::string output = testing::internal::GetCapturedStdout();
			std::istringstream lines(output);
			for (std::string line; std::getline(lines, line);)
			{
				EXPECT_TRUE(IsKnownNotice(line)) << "the level printed: " << line;
			}
			ASSERT_TRUE(player.IsValid());

			PlayerController& controller = *player.GetComponent<PlayerController>();
			const auto feet = [&player] { return player.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetFootPosition(); };
			EXPECT_TRUE(controller.IsOnGround());
			EXPECT_NEAR(feet().y, 0.0f, 3.0f) << "the start floor's top is at 0";

			// Without an application camera the camera looks along +z, the
			// way every level runs from its start.
			const float startZ = feet().z;
			Key(SDLK_w, true);
			Frames(30);
			Key(SDLK_w, false);
			Frames(30);
			EXPECT_GT(feet().z - startZ, 150.0f);
			EXPECT_TRUE(controller.IsOnGround());
			EXPECT_NEAR(feet().y, 0.0f, 3.0f);
			myScene.reset();
		}
	}
}
