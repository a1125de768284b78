#pragma once
// Set-up and play shared by the targets that read level files.
#include "TargetSupport.h"

#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>

#include <memory>
#include <string>
#include <string_view>

namespace KorvelFuzz
{
	// What instantiating a level needs: the actor registry, the physics
	// engine (level layers give their scenes a physics scene before
	// instantiating), the script nodes, and an asset folder of its own,
	// aFolder, with the settings folder the loader searches.
	inline void StartLevelServices(std::string_view aFolder)
	{
		UseActorRegistry();
		Korvel::PhysicsEngine::Create();
		Korvel::PhysicsEngine::Get()->Init(0);
		RegisterScriptGraphBuiltins();
		RegisterEngineScriptNodes();
		std::filesystem::create_directories(ScratchPath(std::string(aFolder) + "/Level"));
		StartAssetManager(ScratchPath(aFolder));
	}

	// The input loaded as the level aName and instantiated into a scene with
	// a physics scene, as level layers do; aPlay gets the scene before it is
	// cleared. Nothing more happens when the file does not load.
	template <typename Play>
	void InstantiateLevel(std::string_view aName, std::string_view aInput, Play&& aPlay)
	{
		const std::filesystem::path path = WriteScratch(std::string(aName) + ".json", aInput);
		auto level = std::make_shared<Korvel::LevelAsset>();
		level->SetName(aName);
		if (!level->Load(path))
		{
			return;
		}
		auto scene = std::make_unique<Korvel::Scene>();
		scene->CreatePhysicsScene();
		level->Instantiate(*scene);
		aPlay(*scene);
		scene->Clear();
	}
}
