#pragma once

#include <Korvel/assets/DirectoryWalk.h>

#include <CommonUtilities/Hash.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	// Notices files that appear, change or vanish under a folder by walking it
	// and comparing each file's last write time and identity: a file is
	// modified when its time is later than the last walk's or it is another
	// file (one renamed over it, whatever its time). After Start, the walk
	// repeats on a thread of its own every 500 ms.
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
		bool IsIgnored(const std::filesystem::path& aPath) const;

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
		// Every known file by its path text, with its remembered write time and
		// the number of the last poll that met it: a file whose number lags
		// behind after a walk was not seen, without a set rebuilt every poll.
		struct KnownFile
		{
			std::filesystem::file_time_type writeTime;
			FileIdentity identity;
			std::uint64_t lastSeenPoll = 0;
		};
		std::unordered_map<std::string, KnownFile, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myWriteTimes;
		std::uint64_t myPollCount = 0;
		std::vector<std::filesystem::path> myIgnoredDirectories;
		std::vector<std::string> myIgnoredExtensions;
		std::mutex myMutex;
		std::condition_variable_any myWake;
		std::jthread myThread;
	};
}
