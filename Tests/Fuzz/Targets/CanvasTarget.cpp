// Canvas files: the load, then the build of every element and record into
// a UI scene.
#include "TargetSupport.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>

#include <memory>

namespace
{
	// Runs once before counting starts: the actor registry, the node classes a canvas's scripts
	// name, and an asset manager rooted in the scratch folder.
	void Setup()
	{
		KorvelFuzz::UseActorRegistry();
		RegisterScriptGraphBuiltins();
		RegisterEngineScriptNodes();
		KorvelFuzz::StartAssetManager(KorvelFuzz::ScratchPath("CanvasAssets"));
	}
}

KORVEL_FUZZ_TARGET(Canvas, .bytesPerInputByte = 64, .baseBytes = 8 << 20, .setup = &Setup)
{
	// The canvas loads from a path, so the input goes to a scratch file.
	const std::filesystem::path path = KorvelFuzz::WriteScratch("Fuzz_Canvas.json", aInput);
	auto canvas = std::make_shared<Korvel::CanvasAsset>();
	canvas->SetName("Fuzz_Canvas");
	if (!canvas->Load(path))
	{
		return;
	}
	auto scene = std::make_unique<Korvel::Scene>();
	canvas->Instantiate(*scene);
	// Cleared while still armed, so the scene's teardown is exercised and counted for every input
	// that loads.
	scene->Clear();
}
