/*
 * Adds the folder FindAssetFile resolves for "GameplayJSONS" to the watcher's ignored directories.
 */
#include <Korvel/assets/GameplayJsonDirectory.h>

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/FileWatcher.h>

namespace Korvel
{
	void IgnoreGameplayJsonDirectory(FileWatcher& aWatcher)
	{
		aWatcher.AddIgnoredDirectory(FindAssetFile("GameplayJSONS"));
	}
}
