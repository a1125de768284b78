/*
 * Keeps the process-wide asset root, relative to the executable's folder, and derives raw,
 * absolute and per-file paths from it. The absolute form falls back to the lexically normalised
 * raw path when the file system cannot make it absolute. DescribeAssetRootProblem tests that root
 * by status, then type, then an attempt to open it. FindAssetFile matches a case-folded,
 * slash-normalised suffix against the folders below it.
 */
#include <Korvel/assets/AssetPaths.h>

#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/DirectoryWalk.h>
#include <Korvel/core/Utilities.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace Korvel
{
	namespace
	{
		std::string& RelativeRoot()
		{
			// A function-local static, so the root exists on first use regardless of static
			// initialisation order.
			static std::string root;
			return root;
		}

		std::string NormalizeSeparators(std::string_view aText)
		{
			std::string result(aText);
			std::replace(result.begin(), result.end(), '\\', '/');
			return result;
		}
	}

	void SetAssetRoot(const std::string& aRelativeRoot)
	{
		std::string& root = RelativeRoot();
		if (&root != &aRelativeRoot)
		{
			root = aRelativeRoot;
		}
	}

	std::filesystem::path GetRawAssetRootPath()
	{
		return GetExecutableDirectory() / std::filesystem::path(RelativeRoot());
	}

	std::filesystem::path GetAssetRootPath()
	{
		std::error_code error;
		std::filesystem::path absolute = std::filesystem::absolute(GetRawAssetRootPath(), error);
		if (error)
		{
			return GetRawAssetRootPath().lexically_normal();
		}
		return absolute.lexically_normal();
	}

	std::string DescribeAssetRootProblem()
	{
		const std::filesystem::path root = GetAssetRootPath();
		std::error_code error;
		const std::filesystem::file_status status = std::filesystem::status(root, error);
		// Tested before the error code, so a missing root gets its own message whether or not
		// status also set the code.
		if (status.type() == std::filesystem::file_type::not_found)
		{
			return "does not exist";
		}
		if (error)
		{
			return "cannot be read: " + error.message();
		}
		if (!std::filesystem::is_directory(status))
		{
			return "is not a folder";
		}
		// Opening the iterator is the readability test; no entry is read.
		const std::filesystem::directory_iterator entries(root, error);
		if (error)
		{
			return "cannot be read: " + error.message();
		}
		return {};
	}

	std::filesystem::path GetAssetPath(const std::filesystem::path& aPath)
	{
		return GetRawAssetRootPath() / aPath;
	}

	std::filesystem::path FindAssetFile(std::string_view aPattern)
	{
		// The pattern is plain text: a folder matches when its path below the
		// root ends with it, compared without regard to ASCII case and with
		// either separator. Outside input never becomes a regular expression.
		const std::filesystem::path root = GetAssetRootPath();
		if (aPattern.empty())
		{
			return root;
		}
		const std::string pattern = ToLowerAscii(NormalizeSeparators(aPattern));

		std::vector<std::filesystem::path> folders = ListFoldersSorted(root);
		const std::size_t rootLength = root.native().size();
		for (const std::filesystem::path& folder : folders)
		{
			const std::string below = ToLowerAscii(NormalizeSeparators(folder.native().substr(rootLength)));
			// A plain suffix match with no separator boundary: "textures/ui" matches the
			// below-root text "/art/textures/ui" and also "/mytextures/ui". The first folder in
			// sorted order wins.
			if (below.size() >= pattern.size() && below.compare(below.size() - pattern.size(), pattern.size(), pattern) == 0)
			{
				return folder;
			}
		}
		return {};
	}
}
