#pragma once

namespace Korvel
{
	class FileWatcher;

	// The watcher stops reporting changes below the folder whose path ends in
	// "GameplayJSONS"; nothing changes when there is no such folder.
	void IgnoreGameplayJsonDirectory(FileWatcher& aWatcher);
}
