/*
 * Provides a gtest fixture that builds the engine systems each content test needs and tears them
 * down again. SetUp must run in its order because the asset manager is initialised only after the
 * asset root is set. TearDown first drops the scenes that NewScene handed out, while the asset
 * manager and physics engine still exist, and then reverses the setup. Scenes returned by NewScene
 * stay owned by the fixture until TearDown.
 */
#pragma once
// The repository's own asset folder behind a fresh asset manager, actor
// registry and physics engine, as the game starts them.
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelSky.h>
#include <Korvel/physics/PhysicsEngine.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace KorvelTest
{
	inline const std::filesystem::path theAssets = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets";

	class GameContent : public testing::Test
	{
	protected:
		void SetUp() override
		{
			Korvel::SetActorRegistry(&myRegistry);
			Korvel::PhysicsEngine::Create();
			Korvel::PhysicsEngine::Get()->Init(0);
			Korvel::LevelSky::Reset();
			Korvel::SetAssetRoot(theAssets.string());
			Korvel::AssetManager::Get()->Init();
		}

		void TearDown() override
		{
			myScenes.clear();
			Korvel::AssetManager::Destroy();
			Korvel::SetAssetRoot("");
			Korvel::PhysicsEngine::Destroy();
			Korvel::SetActorRegistry(nullptr);
		}

		Korvel::Scene& NewScene()
		{
			myScenes.push_back(std::make_unique<Korvel::Scene>());
			return *myScenes.back();
		}

		Korvel::ActorRegistry myRegistry;
		std::vector<std::unique_ptr<Korvel::Scene>> myScenes;
	};

}
