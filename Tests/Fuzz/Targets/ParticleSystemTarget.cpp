// Particle-system files: the load, then a placed copy's first frames (where
// bursts allocate their particles).
#include "../FuzzTarget.h"

#include <Korvel/particles/ParticleSystem.h>

// The base covers one system at its bounds, whatever its emitters and
// modules: 262,144 particle records of 320 bytes in all pools together (a
// growing pool briefly holds old and new), the modules' working arrays of at
// most 36 bytes a record and 262,144 vertices of 80 bytes.
KORVEL_FUZZ_TARGET(ParticleSystem, .bytesPerInputByte = 64, .baseBytes = 192 << 20)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("P_Fuzz.json", aInput);
	Korvel::ParticleSystem system;
	if (!system.Load(path))
	{
		return;
	}
	Korvel::ParticleSystem placed(system);
	for (int frame = 0; frame < 3; ++frame)
	{
		placed.Update(1.0f / 60.0f);
	}
}
