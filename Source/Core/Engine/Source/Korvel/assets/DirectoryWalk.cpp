#include <Korvel/assets/DirectoryWalk.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel
{
	namespace
	{
		unsigned char TypeFromMode(mode_t aMode)
		{
			if (S_ISREG(aMode))
			{
				return DT_REG;
			}
			if (S_ISDIR(aMode))
			{
				return DT_DIR;
			}
			if (S_ISLNK(aMode))
			{
				return DT_LNK;
			}
			return DT_UNKNOWN;
		}

		struct Listed
		{
			std::string name;
			unsigned char type;
		};

		// Lists the open folder aFd (taking ownership of it) sorted by name.
		bool ListSorted(int aFd, std::vector<Listed>& aOut, std::error_code& aError)
		{
			DIR* dir = fdopendir(aFd);
			if (!dir)
			{
				aError.assign(errno, std::generic_category());
				close(aFd);
				return false;
			}
			errno = 0;
			while (const dirent* entry = readdir(dir))
			{
				const std::string_view name = entry->d_name;
				if (name != "." && name != "..")
				{
					aOut.push_back({std::string(name), entry->d_type});
				}
				errno = 0;
			}
			const int readError = errno;
			// closedir would close the descriptor the children still use, so
			// the caller keeps a duplicate.
			closedir(dir);
			if (readError != 0)
			{
				aError.assign(readError, std::generic_category());
				return false;
			}
			std::sort(aOut.begin(), aOut.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
			return true;
		}

		void Walk(int aFolderFd, const std::filesystem::path& aFolder,
			const std::function<void(const DirectoryWalkEntry&)>& aVisit,
			const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError)
		{
			std::vector<Listed> entries;
			std::error_code error;
			const int listFd = dup(aFolderFd);
			if (listFd < 0 || !ListSorted(listFd, entries, error))
			{
				if (listFd < 0)
				{
					error.assign(errno, std::generic_category());
				}
				if (aOnError)
				{
					aOnError(aFolder, error);
				}
				return;
			}
			for (const Listed& listed : entries)
			{
				const DirectoryWalkEntry entry(aFolderFd, listed.name, listed.type, aFolder / listed.name);
				aVisit(entry);
				if (entry.IsSymlink() || !entry.IsDirectory())
				{
					continue;
				}
				const int childFd = openat(aFolderFd, listed.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
				if (childFd < 0)
				{
					if (aOnError)
					{
						aOnError(entry.GetPath(), std::error_code(errno, std::generic_category()));
					}
					continue;
				}
				Walk(childFd, entry.GetPath(), aVisit, aOnError);
				close(childFd);
			}
		}
	}

	DirectoryWalkEntry::DirectoryWalkEntry(int aFolder, const std::string& aName, unsigned char aType, std::filesystem::path aPath)
		: myFolder(aFolder)
		, myName(aName)
		, myType(aType)
		, myPath(std::move(aPath))
	{
	}

	unsigned char DirectoryWalkEntry::ResolvedType() const
	{
		if (myType != DT_LNK && myType != DT_UNKNOWN)
		{
			return myType;
		}
		struct stat status;
		if (fstatat(myFolder, myName.c_str(), &status, 0) != 0)
		{
			return DT_UNKNOWN;
		}
		return TypeFromMode(status.st_mode);
	}

	bool DirectoryWalkEntry::IsRegularFile() const
	{
		return ResolvedType() == DT_REG;
	}

	bool DirectoryWalkEntry::IsDirectory() const
	{
		return ResolvedType() == DT_DIR;
	}

	bool DirectoryWalkEntry::IsSymlink() const
	{
		if (myType != DT_UNKNOWN)
		{
			return myType == DT_LNK;
		}
		struct stat status;
		return fstatat(myFolder, myName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
	}

	bool DirectoryWalkEntry::GetLastWriteTime(std::filesystem::file_time_type& aOutTime) const
	{
		struct stat status;
		if (fstatat(myFolder, myName.c_str(), &status, 0) != 0)
		{
			return false;
		}
		using namespace std::chrono;
		const sys_time<nanoseconds> time{seconds(status.st_mtim.tv_sec) + nanoseconds(status.st_mtim.tv_nsec)};
		aOutTime = time_point_cast<std::filesystem::file_time_type::duration>(file_clock::from_sys(time));
		return true;
	}

	bool WalkDirectorySorted(const std::filesystem::path& aRoot,
		const std::function<void(const DirectoryWalkEntry&)>& aVisit,
		const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError)
	{
		const int rootFd = open(aRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (rootFd < 0)
		{
			if (aOnError)
			{
				aOnError(aRoot, std::error_code(errno, std::generic_category()));
			}
			return false;
		}
		Walk(rootFd, aRoot, aVisit, aOnError);
		close(rootFd);
		return true;
	}

	std::vector<std::filesystem::path> ListFoldersSorted(const std::filesystem::path& aRoot)
	{
		std::vector<std::filesystem::path> folders;
		WalkDirectorySorted(aRoot, [&](const DirectoryWalkEntry& aEntry) {
			if (aEntry.IsDirectory())
			{
				folders.push_back(aEntry.GetPath());
			}
		});
		return folders;
	}
}
