#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Korvel
{
	// Notices files that appear, change or vanish under a folder by walking it
	// and comparing last write times; after Start, the walk repeats on a
	// thread of its own every 500 ms.
	class FileWatcher
	{
	public:
		enum class ChangeType
		{
			Added = 0,
			Removed = 1,
			Modified = 2,
		};

		using Callback = std::function<void(ChangeType, const std::filesystem::path&)>;

		// Runs the first poll at once, on the constructing thread.
		FileWatcher(std::filesystem::path aRoot, Callback aCallback);
		~FileWatcher();

		FileWatcher(const FileWatcher&) = delete;
		FileWatcher& operator=(const FileWatcher&) = delete;

		// Ignore rules are not guarded: add them before Start.
		void AddIgnoredDirectory(const std::filesystem::path& aDirectory);
		void AddIgnoredExtension(const char* aExtension);
		bool IsIgnored(const std::filesystem::directory_entry& aEntry) const;

		void Start();

		// One walk and its reports. The mutex is held throughout, callbacks
		// included, so a callback must not call back into the watcher. A
		// failing file-system query or callback is reported on stdout and
		// never leaves the poll.
		void Poll();

		// Stops and joins the poll thread; wakes it from its sleep.
		void Stop();

	private:
		void Report(ChangeType aType, const std::filesystem::path& aPath);

		std::filesystem::path myRoot;
		Callback myCallback;
		std::unordered_set<std::filesystem::path> mySeenFiles;
		std::unordered_map<std::filesystem::path, std::filesystem::file_time_type> myWriteTimes;
		std::vector<std::filesystem::path> myIgnoredDirectories;
		std::vector<std::string> myIgnoredExtensions;
		std::mutex myMutex;
		std::condition_variable_any myWake;
		std::jthread myThread;
	};
}
