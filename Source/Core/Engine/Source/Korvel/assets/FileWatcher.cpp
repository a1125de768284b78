#include <Korvel/assets/FileWatcher.h>

#include <Korvel/assets/DirectoryWalk.h>

#include <fmt/core.h>
#include <fmt/std.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace Korvel
{
	FileWatcher::FileWatcher(std::filesystem::path aRoot, Callback aCallback)
		: myRoot(std::move(aRoot))
		, myCallback(std::move(aCallback))
	{
		Poll();
	}

	FileWatcher::~FileWatcher()
	{
		Stop();
	}

	void FileWatcher::AddIgnoredDirectory(const std::filesystem::path& aDirectory)
	{
		std::error_code error;
		if (!aDirectory.empty() && std::filesystem::is_directory(aDirectory, error))
		{
			myIgnoredDirectories.push_back(aDirectory);
		}
	}

	void FileWatcher::AddIgnoredExtension(const char* aExtension)
	{
		myIgnoredExtensions.emplace_back(aExtension);
	}

	bool FileWatcher::IsIgnored(const std::filesystem::path& aPath) const
	{
		const std::string entryText = myIgnoredDirectories.empty() ? std::string() : aPath.lexically_normal().string();
		for (const std::filesystem::path& directory : myIgnoredDirectories)
		{
			// A plain text prefix: a folder ending in Data also covers DataOld.
			const std::string directoryText = directory.lexically_normal().string();
			if (entryText.compare(0, directoryText.size(), directoryText) == 0)
			{
				return true;
			}
		}
		const std::filesystem::path extension = aPath.extension();
		for (const std::string& ignored : myIgnoredExtensions)
		{
			if (extension == std::filesystem::path(ignored))
			{
				return true;
			}
		}
		return false;
	}

	void FileWatcher::Report(ChangeType aType, const std::filesystem::path& aPath)
	{
		if (!myCallback)
		{
			return;
		}
		try
		{
			myCallback(aType, aPath);
		}
		catch (const std::exception& e)
		{
			fmt::print("File watcher: handling a change of {} failed: {}\n", aPath, e.what());
		}
	}

	void FileWatcher::Poll()
	{
		std::lock_guard lock(myMutex);
		const std::uint64_t poll = ++myPollCount;

		// When part of the tree could not be read, files below it were not
		// met; reporting them as removed would be wrong, so this poll reports
		// no removals.
		bool complete = true;
		WalkDirectorySorted(myRoot,
			[&](const DirectoryWalkEntry& aEntry) {
				const std::filesystem::path& path = aEntry.GetPath();
				if (IsIgnored(path) || !aEntry.IsRegularFile())
				{
					return;
				}
				std::filesystem::file_time_type time;
				FileIdentity identity;
				if (!aEntry.GetLastWriteTime(time, identity))
				{
					// Deleted between listing and query: the next poll sees it gone.
					return;
				}
				const auto [known, added] = myWriteTimes.try_emplace(path.native(), KnownFile{time, identity, poll});
				if (added)
				{
					Report(ChangeType::Added, path);
					return;
				}
				known->second.lastSeenPoll = poll;
				// A file renamed over this one is another file, whatever its
				// write time (a copy may keep an earlier one). The same file
				// given an earlier time is no change.
				if (known->second.writeTime < time || known->second.identity != identity)
				{
					Report(ChangeType::Modified, path);
					known->second.writeTime = time;
					known->second.identity = identity;
				}
			},
			[&](const std::filesystem::path& aFolder, const std::error_code& aError) {
				complete = false;
				fmt::print("File watcher: {} could not be read: {}\n", aFolder, aError.message());
			});

		if (!complete)
		{
			for (auto& [path, known] : myWriteTimes)
			{
				known.lastSeenPoll = poll;
			}
			return;
		}
		std::vector<std::string> removed;
		for (const auto& [path, known] : myWriteTimes)
		{
			if (known.lastSeenPoll != poll)
			{
				removed.push_back(path);
			}
		}
		std::sort(removed.begin(), removed.end());
		for (const std::string& path : removed)
		{
			Report(ChangeType::Removed, path);
			myWriteTimes.erase(path);
		}
	}

	void FileWatcher::Start()
	{
		Stop();
		myThread = std::jthread([this](std::stop_token aStop) {
			while (!aStop.stop_requested())
			{
				Poll();
				std::unique_lock lock(myMutex);
				myWake.wait_for(lock, aStop, std::chrono::milliseconds(500), [] { return false; });
			}
		});
	}

	void FileWatcher::Stop()
	{
		if (!myThread.joinable())
		{
			return;
		}
		{
			// Taking the mutex waits for a running poll to end.
			std::lock_guard lock(myMutex);
			myThread.request_stop();
		}
		myThread.join();
	}
}
