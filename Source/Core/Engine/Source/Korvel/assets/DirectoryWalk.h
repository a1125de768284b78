#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Korvel
{
	// Which file a name stands for: a file written anew, or renamed over the
	// name, is another file even when its write time is not later.
	struct FileIdentity
	{
		std::uint64_t device = 0;
		std::uint64_t inode = 0;

		bool operator==(const FileIdentity&) const = default;
	};

	// One entry met by WalkDirectorySorted. Queries go through the open
	// folder, so they look up one name instead of the whole path; the full
	// path is only put together when asked for.
	class DirectoryWalkEntry
	{
	public:
		// aName must end in a NUL character (not counted in the view).
		DirectoryWalkEntry(int aFolder, std::string_view aName, unsigned char aType, const std::filesystem::path& aFolderPath);

		const std::filesystem::path& GetPath() const;
		// The same path as text, made without building a path object.
		std::string GetPathText() const;
		// The entry's file name within its folder.
		std::string_view GetName() const { return myName; }

		// Both follow symbolic links, like a status query.
		bool IsRegularFile() const;
		bool IsDirectory() const;
		bool IsSymlink() const;

		// The file's last write time and identity. False when the entry can no
		// longer be queried (removed since it was listed, for example).
		bool GetLastWriteTime(std::filesystem::file_time_type& aOutTime, FileIdentity& aOutIdentity) const;

	private:
		unsigned char ResolvedType() const;

		int myFolder;
		std::string_view myName;
		unsigned char myType;
		const std::filesystem::path& myFolderPath;
		mutable std::filesystem::path myPath;
		mutable bool myHasPath = false;
	};

	// Depth-first walk below aRoot that lists each folder's entries sorted by
	// name, so that "first file met" never depends on the order the file
	// system happens to return (ext4 lists in hash order). Each folder is
	// entered right after it is visited; symbolic links to folders are not
	// followed. A folder that cannot be read is passed to aOnError (with the
	// error) and skipped; the walk goes on. Returns false when aRoot itself
	// cannot be listed.
	bool WalkDirectorySorted(const std::filesystem::path& aRoot,
		const std::function<void(const DirectoryWalkEntry&)>& aVisit,
		const std::function<void(const std::filesystem::path&, const std::error_code&)>& aOnError = {});

	// Every folder below aRoot (symbolic links to folders included) in walk order.
	std::vector<std::filesystem::path> ListFoldersSorted(const std::filesystem::path& aRoot);
}
