#include <Korvel/assets/ParticleSystemAsset.h>

namespace Korvel
{
	bool ParticleSystemAsset::Load(const std::filesystem::path& aPath)
	{
		const std::string stem = aPath.stem().string();
		if (stem.size() < 2 || stem.compare(0, 2, "P_") != 0)
		{
			return false;
		}
		if (!myParticleSystem.Load(aPath))
		{
			return false;
		}
		++myLoadCount;
		return true;
	}
}
