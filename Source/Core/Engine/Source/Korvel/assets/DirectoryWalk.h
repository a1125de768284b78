#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Korvel
{
	// Depth-first walk below aRoot that lists each folder's entries sorted by
	// name, so that "first file met" never depends on the order the file
	// system happens to return (ext4 lists in hash order). Each folder is
	// entered right after it is visited; symbolic links to folders are not
	// followed. A folder that cannot be read is passed to aOnError (with the
	// error) and skipped; the walk goes on. Returns false when aRoot itself
	// cannot be listed.
	bool WalkDirectorySorted(const std::filesystem::path& aRoot,
		const std::function<void(const std::filesystem::directory_entry&)>& aVisit,
		const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError = {});

	// Every folder below aRoot in walk order.
	std::vector<std::filesystem::path> ListFoldersSorted(const std::filesystem::path& aRoot);
}
