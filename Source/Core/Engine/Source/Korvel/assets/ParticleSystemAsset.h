#pragma once

#include <Korvel/assets/Asset.h>

namespace Korvel
{
	// Particle systems are read by the particle subsystem, which the engine does not have yet.
	// The type is registered so that its names resolve; every load is
	// refused until then.
	class ParticleSystemAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
