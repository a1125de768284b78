// The main thread's share of a game frame on the first level: the game
// layer's update (every component, the player, the knights) and late update
// (physics step), without rendering. The level is loaded once by a game layer
// as the game loads it.
#include "Game/GameLayer.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/physics/PhysicsEngine.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{
	void BM_GameFrameFirstLevel(benchmark::State& aState)
	{
		Korvel::ActorRegistry registry;
		Korvel::SetActorRegistry(&registry);
		Korvel::PhysicsEngine::Create();
		Korvel::PhysicsEngine::Get()->Init(0);
		Korvel::SetAssetRoot((std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets").string());
		Korvel::AssetManager::Get()->Init();
		{
			auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("L_Level_01_Level");
			auto layer = std::make_unique<GameLayer>(level);
			layer->OnAttach();
			while (!layer->IsLoaded() && !layer->HasLoadFailed())
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			if (!layer->IsLoaded())
			{
				aState.SkipWithError("the first level did not load");
			}
			else
			{
				constexpr float dt = 1.0f / 60.0f;
				for (auto _ : aState)
				{
					layer->OnUpdate(dt);
					layer->OnLateUpdate(dt);
				}
			}
			layer->OnDetach();
		}
		Korvel::AssetManager::Destroy();
		Korvel::SetAssetRoot("");
		Korvel::PhysicsEngine::Destroy();
		Korvel::SetActorRegistry(nullptr);
	}
	BENCHMARK(BM_GameFrameFirstLevel)->Unit(benchmark::kMillisecond);
}
