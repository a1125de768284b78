/*
 * Walks a folder tree depth first, reaching every folder and file through open directory
 * descriptors and relative calls (openat, fstatat) instead of full paths. Walk duplicates the
 * folder's descriptor and hands the copy to ListSorted, which reads all names into one packed
 * buffer and sorts them. Walk then visits each entry and goes down into real subfolders. A
 * DirectoryWalkEntry only borrows the folder descriptor, the name buffer and the folder path, so
 * it is valid only while aVisit runs. Its file type comes from the listing when the listing knows
 * it, and from fstatat otherwise.
 */
#include <Korvel/assets/DirectoryWalk.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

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
			// An offset rather than a pointer or view, because appending later names can move the
			// buffer.
			std::uint32_t offset; // into the folder's name buffer
			std::uint32_t length;
			unsigned char type;
		};

		// A folder's entries: the names one after another (each ending in a
		// NUL), so listing a folder allocates a few buffers, not one per name.
		struct Listing
		{
			std::string names;
			std::vector<Listed> entries;

			// The byte right after the view is the stored NUL, so data() also works as a C string
			// for openat and fstatat.
			std::string_view NameOf(const Listed& aEntry) const { return std::string_view(names).substr(aEntry.offset, aEntry.length); }
		};

		// Lists the open folder aFd (taking ownership of it) sorted by name.
		bool ListSorted(int aFd, Listing& aOut, std::error_code& aError)
		{
			DIR* dir = fdopendir(aFd);
			if (!dir)
			{
				aError.assign(errno, std::generic_category());
				close(aFd);
				return false;
			}
			// readdir returns null both at the end and on an error; clearing errno first is the
			// only way to tell the two apart afterwards.
			errno = 0;
			while (const dirent* entry = readdir(dir))
			{
				const std::string_view name = entry->d_name;
				if (name != "." && name != "..")
				{
					// d_type may be DT_UNKNOWN on some file systems; ResolvedType and IsSymlink
					// then ask fstatat.
					aOut.entries.push_back({static_cast<std::uint32_t>(aOut.names.size()), static_cast<std::uint32_t>(name.size()), entry->d_type});
					aOut.names.append(name);
					aOut.names.push_back('\0');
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
			// The same order as comparing the names as std::string.
			std::sort(aOut.entries.begin(), aOut.entries.end(),
				[&aOut](const Listed& a, const Listed& b) { return aOut.NameOf(a) < aOut.NameOf(b); });
			return true;
		}

		void Walk(int aFolderFd, const std::filesystem::path& aFolder,
			const std::function<void(const DirectoryWalkEntry&)>& aVisit,
			const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError)
		{
			Listing listing;
			std::error_code error;
			// The original descriptor stays open for the openat and fstatat calls on the entries,
			// and the caller closes it.
			const int listFd = dup(aFolderFd);
			if (listFd < 0 || !ListSorted(listFd, listing, error))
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
			for (const Listed& listed : listing.entries)
			{
				const std::string_view name = listing.NameOf(listed);
				const DirectoryWalkEntry entry(aFolderFd, name, listed.type, aFolder);
				aVisit(entry);
				// IsSymlink is tested first because IsDirectory follows links; a link to a folder
				// is visited but not entered.
				if (entry.IsSymlink() || !entry.IsDirectory())
				{
					continue;
				}
				// O_NOFOLLOW makes the open fail if the name has become a link since it was
				// listed; that failure goes to aOnError like any other.
				const int childFd = openat(aFolderFd, name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
				if (childFd < 0)
				{
					if (aOnError)
					{
						aOnError(entry.GetPath(), std::error_code(errno, std::generic_category()));
					}
					continue;
				}
				// The recursion keeps one descriptor open for each level of depth while it goes
				// down.
				Walk(childFd, entry.GetPath(), aVisit, aOnError);
				close(childFd);
			}
		}
	}

	// Only references and views are stored; nothing is copied or owned.
	DirectoryWalkEntry::DirectoryWalkEntry(int aFolder, std::string_view aName, unsigned char aType, const std::filesystem::path& aFolderPath)
		: myFolder(aFolder)
		, myName(aName)
		, myType(aType)
		, myFolderPath(aFolderPath)
	{
	}

	// Examples: folder "a/b" and name "c" give "a/b/c", folder "a/" gives "a/c", and an empty
	// folder gives "c".
	std::string DirectoryWalkEntry::GetPathText() const
	{
		// As path::operator/ with a plain file name: a separator only when
		// the folder's text does not already end in one (or is empty).
		const std::string& folder = myFolderPath.native();
		std::string text;
		text.reserve(folder.size() + 1 + myName.size());
		text.append(folder);
		if (!folder.empty() && folder.back() != '/')
		{
			text.push_back('/');
		}
		text.append(myName);
		return text;
	}

	// Built on the first call and cached in the mutable members, so later calls return the same
	// object.
	const std::filesystem::path& DirectoryWalkEntry::GetPath() const
	{
		if (!myHasPath)
		{
			myPath = myFolderPath / myName;
			myHasPath = true;
		}
		return myPath;
	}

	// A type the listing reports, other than a link or unknown, is trusted without a system call.
	// fstatat with flags 0 follows links, so a link to a folder gives DT_DIR, and a broken link
	// gives DT_UNKNOWN.
	unsigned char DirectoryWalkEntry::ResolvedType() const
	{
		if (myType != DT_LNK && myType != DT_UNKNOWN)
		{
			return myType;
		}
		struct stat status;
		if (fstatat(myFolder, myName.data(), &status, 0) != 0)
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
		// AT_SYMLINK_NOFOLLOW looks at the name itself, not at what it points to.
		return fstatat(myFolder, myName.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
	}

	bool DirectoryWalkEntry::GetLastWriteTime(std::filesystem::file_time_type& aOutTime, FileIdentity& aOutIdentity) const
	{
		struct stat status;
		// Follows links, so the time and identity belong to the target.
		if (fstatat(myFolder, myName.data(), &status, 0) != 0)
		{
			return false;
		}
		aOutIdentity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
		using namespace std::chrono;
		const sys_time<nanoseconds> time{seconds(status.st_mtim.tv_sec) + nanoseconds(status.st_mtim.tv_nsec)};
		// The POSIX seconds and nanoseconds become a system-clock time, which file_clock::from_sys
		// then maps onto file_time_type's clock.
		aOutTime = time_point_cast<std::filesystem::file_time_type::duration>(file_clock::from_sys(time));
		return true;
	}

	bool WalkDirectorySorted(const std::filesystem::path& aRoot,
		const std::function<void(const DirectoryWalkEntry&)>& aVisit,
		const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError)
	{
		// No O_NOFOLLOW here, so a root that is itself a link to a folder is followed.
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
		// True even when some subfolders failed; those were passed to aOnError.
		return true;
	}

	std::vector<std::filesystem::path> ListFoldersSorted(const std::filesystem::path& aRoot)
	{
		std::vector<std::filesystem::path> folders;
		// No error callback is given, so folders that cannot be read are skipped without notice.
		WalkDirectorySorted(aRoot, [&](const DirectoryWalkEntry& aEntry) {
			if (aEntry.IsDirectory())
			{
				folders.push_back(aEntry.GetPath());
			}
		});
		return folders;
	}
}
