#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/particles/ParticleSystem.h>

#include <cstdint>

namespace Korvel
{
	// A particle-system file (".json" whose file name begins "P_", whatever
	// letters the asset was asked for with) read into a template system;
	// components and effects play copies of it.
	class ParticleSystemAsset : public Asset
	{
	public:
		// Refuses a file whose stem does not begin "P_" without opening it. A
		// file that does not read (it says why on stdout) leaves the template
		// as it was, so a broken reload keeps the last good one.
		bool Load(const std::filesystem::path& aPath) override;

		const ParticleSystem& GetParticleSystem() const { return myParticleSystem; }
		ParticleSystem& GetParticleSystem() { return myParticleSystem; }
		// Successful loads so far: holders of copies of the template compare
		// it to see a reload.
		uint64_t GetLoadCount() const { return myLoadCount; }

	private:
		ParticleSystem myParticleSystem;
		uint64_t myLoadCount = 0;
	};
}
