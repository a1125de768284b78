// Level components at play: a level's instantiation with the engine's
// component loaders, the scene's start, every gate opened, then a few
// frames of updates (what the components read from their entries is used
// there, not only stored).
#include "TargetSupport.h"

#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>

#include <memory>

namespace
{
	void Setup()
	{
		KorvelFuzz::UseActorRegistry();
		Korvel::PhysicsEngine::Create();
		Korvel::PhysicsEngine::Get()->Init(0);
		RegisterScriptGraphBuiltins();
		RegisterEngineScriptNodes();
		std::filesystem::create_directories(KorvelFuzz::ScratchPath("LevelComponentAssets/Level"));
		KorvelFuzz::StartAssetManager(KorvelFuzz::ScratchPath("LevelComponentAssets"));
	}
}

// As the level target's allowance.
KORVEL_FUZZ_TARGET(LevelComponents, .bytesPerInputByte = 64, .baseBytes = 64 << 20, .setup = &Setup)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("Fuzz_Components_Level.json", aInput);
	auto level = std::make_shared<Korvel::LevelAsset>();
	level->SetName("Fuzz_Components_Level");
	if (!level->Load(path))
	{
		return;
	}
	auto scene = std::make_unique<Korvel::Scene>();
	scene->CreatePhysicsScene();
	level->Instantiate(*scene);
	scene->Start();
	for (Korvel::InteracteeComponent& gate : scene->GetPool<Korvel::InteracteeComponent>().GetComponents())
	{
		gate.SetTriggered(true);
	}
	for (int frame = 0; frame < 4; ++frame)
	{
		scene->Update(0.125f);
	}
	scene->Clear();
}
