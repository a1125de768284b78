// Level files: the load, then instantiation into a scene (with its physics
// scene, as level layers make it) with the engine's component loaders and
// one custom component that reads its entry.
#include "LevelSupport.h"
#include "../../Support/ReadingComponent.h"

namespace
{
	void Setup()
	{
		KorvelFuzz::StartLevelServices("LevelAssets");
		Korvel::AssetManager::Get()->RegisterCustomComponent<KorvelTest::ReadingComponent>("BP_Reading_C");
	}
}

// The base covers the component pools a scene makes on first use of a type,
// each with room for 1024 components whatever the input (8.8 MB for
// animation components alone).
KORVEL_FUZZ_TARGET(Level, .bytesPerInputByte = 64, .baseBytes = 64 << 20, .setup = &Setup)
{
	KorvelFuzz::InstantiateLevel("Fuzz_Level", aInput, [](Korvel::Scene&) {});
}
