#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Korvel
{
	// The first regular file below aFolder (walked depth-first in the file
	// system's order, directory links not followed) whose extension is
	// exactly ".json" and whose stem equals aStem exactly. False when the
	// folder is missing or not a folder. File-system errors while walking
	// are thrown as std::filesystem::filesystem_error.
	bool FindJsonFile(const std::filesystem::path& aFolder, std::string_view aStem, std::filesystem::path& aOut);

	// The settings file stem of a level: its name up to and including the
	// last "_", then "Settings" (Castle_Keep_Level -> Castle_Keep_Settings).
	std::string GetLevelSettingsStem(std::string_view aLevelName);
}
