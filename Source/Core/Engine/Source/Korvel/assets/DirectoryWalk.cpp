#include <Korvel/assets/DirectoryWalk.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		bool ListSorted(const std::filesystem::path& aFolder, std::vector<std::filesystem::directory_entry>& aOut, std::error_code& aError)
		{
			aOut.clear();
			std::filesystem::directory_iterator it(aFolder, aError);
			if (aError)
			{
				return false;
			}
			for (const std::filesystem::directory_iterator end; it != end; it.increment(aError))
			{
				aOut.push_back(*it);
			}
			if (aError)
			{
				return false;
			}
			std::sort(aOut.begin(), aOut.end(), [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
			return true;
		}

		void Walk(const std::filesystem::path& aFolder,
			const std::function<void(const std::filesystem::directory_entry&)>& aVisit,
			const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError)
		{
			std::vector<std::filesystem::directory_entry> entries;
			std::error_code error;
			if (!ListSorted(aFolder, entries, error))
			{
				if (aOnError)
				{
					aOnError(aFolder, error);
				}
				return;
			}
			for (const std::filesystem::directory_entry& entry : entries)
			{
				aVisit(entry);
				std::error_code statusError;
				if (entry.is_directory(statusError) && !entry.is_symlink(statusError))
				{
					Walk(entry.path(), aVisit, aOnError);
				}
			}
		}
	}

	bool WalkDirectorySorted(const std::filesystem::path& aRoot,
		const std::function<void(const std::filesystem::directory_entry&)>& aVisit,
		const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError)
	{
		std::error_code error;
		std::filesystem::directory_iterator rootIterator(aRoot, error);
		if (error)
		{
			if (aOnError)
			{
				aOnError(aRoot, error);
			}
			return false;
		}
		Walk(aRoot, aVisit, aOnError);
		return true;
	}

	std::vector<std::filesystem::path> ListFoldersSorted(const std::filesystem::path& aRoot)
	{
		std::vector<std::filesystem::path> folders;
		WalkDirectorySorted(aRoot, [&](const std::filesystem::directory_entry& aEntry) {
			std::error_code error;
			if (aEntry.is_directory(error))
			{
				folders.push_back(aEntry.path());
			}
		});
		return folders;
	}
}
