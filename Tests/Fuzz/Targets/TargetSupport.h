#pragma once
// Set-up shared by the targets that need the engine's process-wide services.
#include "../FuzzTarget.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/ecs/ActorRegistry.h>

#include <filesystem>

namespace KorvelFuzz
{
	// The process's actor registry, made once and kept for the process.
	inline void UseActorRegistry()
	{
		static Korvel::ActorRegistry* registry = new Korvel::ActorRegistry();
		Korvel::SetActorRegistry(registry);
	}

	// A fresh asset manager over aRoot (one started by another target's set-up
	// in the same process goes first).
	inline void StartAssetManager(const std::filesystem::path& aRoot)
	{
		Korvel::AssetManager::Destroy();
		std::filesystem::create_directories(aRoot);
		Korvel::SetAssetRoot(aRoot.string());
		Korvel::AssetManager::Get()->Init();
	}
}
