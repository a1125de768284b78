#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Korvel
{
	// Sets the process-wide asset root, relative to the executable's folder.
	// Called once on the main thread before anything asks for a path.
	void SetAssetRoot(const std::string& aRelativeRoot);

	// The executable's folder joined with the relative root, left as written.
	std::filesystem::path GetRawAssetRootPath();

	// The same folder made absolute, with "." and ".." resolved.
	std::filesystem::path GetAssetRootPath();

	// Why the asset root cannot be used ("does not exist", "is not a folder",
	// "cannot be read: <reason>"), or empty when it is a readable folder.
	std::string DescribeAssetRootProblem();

	// The raw root joined with a path below it (an absolute argument is kept).
	std::filesystem::path GetAssetPath(const std::filesystem::path& aPath);

	// The first folder below the root whose path ends with aPattern (case
	// insensitive, "/" and "\" both separate), the absolute root for an empty
	// pattern, an empty path when no folder matches.
	std::filesystem::path FindAssetFile(std::string_view aPattern);
}
