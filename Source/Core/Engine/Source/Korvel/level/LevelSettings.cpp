/*
 * Finds a level's settings file. GetLevelSettingsStem derives the expected stem from the level
 * name, and FindJsonFile walks a folder tree for a matching file.
 */
#include <Korvel/level/LevelSettings.h>

namespace Korvel
{
	bool FindJsonFile(const std::filesystem::path& aFolder, std::string_view aStem, std::filesystem::path& aOut)
	{
		namespace fs = std::filesystem;
		if (!fs::exists(aFolder) || !fs::is_directory(aFolder))
		{
			return false;
		}
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(aFolder))
		{
			if (!entry.is_regular_file() || entry.path().extension().string() != ".json")
			{
				continue;
			}
			const std::string generic = entry.path().generic_string();
			// generic_string uses '/' on every platform, so this split works whatever separator
			// the system uses. With no slash, npos + 1 wraps to 0 and the whole string is kept.
			const std::string fileName = generic.substr(generic.find_last_of('/') + 1);
			const std::string stem = fileName.substr(0, fileName.find_last_of('.'));
			if (stem == aStem)
			{
				aOut = entry.path();
				return true;
			}
		}
		return false;
	}

	std::string GetLevelSettingsStem(std::string_view aLevelName)
	{
		const std::size_t underscore = aLevelName.find_last_of('_');
		// A name without "_" gives just "Settings"; for example, "Forest" gives "Settings".
		std::string stem = underscore == std::string_view::npos ? std::string() : std::string(aLevelName.substr(0, underscore + 1));
		return stem + "Settings";
	}
}
