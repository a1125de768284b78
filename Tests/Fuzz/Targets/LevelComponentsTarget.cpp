// Level components at play: a level's instantiation with the engine's
// component loaders, the scene's start, every gate opened, then a few
// frames of updates (what the components read from their entries is used
// there, not only stored).
#include "LevelSupport.h"

#include <Korvel/components/TriggerComponents.h>

namespace
{
	void Setup()
	{
		KorvelFuzz::StartLevelServices("LevelComponentAssets");
	}
}

// As the level target's allowance.
KORVEL_FUZZ_TARGET(LevelComponents, .bytesPerInputByte = 64, .baseBytes = 64 << 20, .setup = &Setup)
{
	KorvelFuzz::InstantiateLevel("Fuzz_Components_Level", aInput, [](Korvel::Scene& aScene) {
		aScene.Start();
		for (Korvel::InteracteeComponent& gate : aScene.GetPool<Korvel::InteracteeComponent>().GetComponents())
		{
			gate.SetTriggered(true);
		}
		for (int frame = 0; frame < 4; ++frame)
		{
			aScene.Update(0.125f);
		}
	});
}
