// Game-data files: categories of named ints, bools and floats, merged on reload.
#include "../FuzzTarget.h"

#include <Korvel/assets/GameDataAsset.h>

#include <stdexcept>

KORVEL_FUZZ_TARGET(GameData, .bytesPerInputByte = 64)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("Fuzz_GameSettings.json", aInput);
	Korvel::GameDataAsset asset;
	asset.SetName("Fuzz_GameSettings");
	if (!asset.Load(path) || !asset.Load(path))
	{
		return;
	}
	try
	{
		for (const auto& [name, value] : asset.GetData().Get("Player"))
		{
			(void)name;
			(void)value.index();
		}
	}
	catch (const std::out_of_range&)
	{
		// no such category
	}
}
