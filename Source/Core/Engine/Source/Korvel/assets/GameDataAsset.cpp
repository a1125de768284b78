#include <Korvel/assets/GameDataAsset.h>

#include <Korvel/assets/AssetNames.h>

namespace Korvel
{
	bool GameDataAsset::Load(const std::filesystem::path& aPath)
	{
		if (!EndsWith(myName, "_GameSettings"))
		{
			return false;
		}
		// Reading files waits for the engine's JSON document.
		(void)aPath;
		return false;
	}
}
