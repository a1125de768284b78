/*
 * Tests for FileWatcher. Constructing a watcher scans its folder and reports every existing file
 * straight away; each Poll then reports files that were added, modified or removed since the last
 * scan. The tests also cover ignore rules, a background thread started with Start and ended with
 * Stop, and callbacks that throw. Recorder gathers reports under a mutex, because the callback may
 * run on the watcher's own thread.
 */
#include "AssetTestSupport.h"

#include <Korvel/assets/FileWatcher.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace
{
	using Korvel::FileWatcher;
	using ChangeType = Korvel::FileWatcher::ChangeType;
	using KorvelTest::TempAssetFolder;

	struct Report
	{
		ChangeType type;
		std::filesystem::path path;
		std::thread::id thread;

		// The thread is left out of equality so expected lists can leave it default-constructed;
		// the tests check it on its own where it matters.
		bool operator==(const Report& aOther) const { return type == aOther.type && path == aOther.path; }
	};

	std::ostream& operator<<(std::ostream& aStream, const Report& aReport)
	{
		// Lets gtest print a Report in failure messages, with the change type shown as its integer
		// value.
		return aStream << static_cast<int>(aReport.type) << " " << aReport.path;
	}

	// Collects reports from whichever thread makes them.
	class Recorder
	{
	public:
		FileWatcher::Callback Callback()
		{
			// The callback captures this, so the Recorder must outlive the watcher; each test
			// declares the recorder first, so it is destroyed last.
			return [this](ChangeType aType, const std::filesystem::path& aPath) {
				std::lock_guard lock(myMutex);
				myReports.push_back({aType, aPath, std::this_thread::get_id()});
			};
		}

		std::vector<Report> Take()
		{
			std::lock_guard lock(myMutex);
			// Swapping in an empty vector means each Take returns only the reports made since the
			// previous one.
			return std::exchange(myReports, {});
		}

	private:
		std::mutex myMutex;
		std::vector<Report> myReports;
	};

	TEST(FileWatcher, FirstPollReportsEveryFileOnTheConstructingThreadInSortedOrder)
	{
		TempAssetFolder folder;
		folder.Write("b/two.txt", "");
		folder.Write("a/one.txt", "");
		folder.Write("zero.txt", "");
		// An empty folder has no files in it, so it adds nothing to the expected reports.
		std::filesystem::create_directories(folder.Root() / "empty");
		Recorder recorder;
		FileWatcher watcher(folder.Root(), recorder.Callback());

		// No Poll has run, so these reports come from the constructor's own scan.
		const auto reports = recorder.Take();
		const std::vector<Report> expected = {
			{ChangeType::Added, folder.Root() / "a/one.txt", {}},
			{ChangeType::Added, folder.Root() / "b/two.txt", {}},
			{ChangeType::Added, folder.Root() / "zero.txt", {}},
		};
		EXPECT_EQ(reports, expected);
		for (const Report& report : reports)
		{
			EXPECT_EQ(report.thread, std::this_thread::get_id());
		}
	}

	TEST(FileWatcher, PollReportsAddedModifiedAndRemovedFiles)
	{
		TempAssetFolder folder;
		folder.Write("keep.txt", "");
		folder.Write("edit.txt", "");
		folder.Write("gone.txt", "");
		folder.Write("old.txt", "");
		folder.Write("recreated.txt", "");
		Recorder recorder;
		FileWatcher watcher(folder.Root(), recorder.Callback());
		recorder.Take();

		folder.Rewrite("edit.txt", "1");
		folder.Rewrite("edit.txt", "2");
		std::filesystem::remove(folder.Root() / "gone.txt");
		std::filesystem::rename(folder.Root() / "old.txt", folder.Root() / "new.txt");
		std::filesystem::remove(folder.Root() / "recreated.txt");
		folder.Rewrite("recreated.txt", "again");
		std::filesystem::create_directories(folder.Root() / "newfolder");
		watcher.Poll();

		// Files that still exist come first, in path order (edit < new < recreated), followed by
		// removed files in path order. The two rewrites of edit.txt produce one report, a remove
		// followed by a recreate counts as Modified, and the new folder gives no report.
		const std::vector<Report> expected = {
			{ChangeType::Modified, folder.Root() / "edit.txt", {}},
			{ChangeType::Added, folder.Root() / "new.txt", {}},
			{ChangeType::Modified, folder.Root() / "recreated.txt", {}},
			{ChangeType::Removed, folder.Root() / "gone.txt", {}},
			{ChangeType::Removed, folder.Root() / "old.txt", {}},
		};
		EXPECT_EQ(recorder.Take(), expected);

		// An older write time is no change.
		std::filesystem::last_write_time(folder.Root() / "keep.txt", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
		watcher.Poll();
		EXPECT_TRUE(recorder.Take().empty());
	}

	// Editors save by writing a new file and renaming it over the old one:
	// that is another file, reported modified even when its write time is
	// not later than the one remembered (a copy that kept its time).
	TEST(FileWatcher, AFileRenamedOverAWatchedOneIsModifiedWhateverItsTime)
	{
		using std::chrono::hours;
		// Each shift is applied relative to the original file's write time.
		const std::pair<const char*, std::filesystem::file_time_type::duration> cases[] = {
			{"an earlier time", -hours(1)},
			{"the same time", hours(0)},
			{"a later time", hours(1)},
		};
		for (const auto& [what, shift] : cases)
		{
			SCOPED_TRACE(what);
			TempAssetFolder folder;
			const std::filesystem::path target = folder.Write("M_Grass.json", "old");
			const auto time = std::filesystem::last_write_time(target);
			Recorder recorder;
			FileWatcher watcher(folder.Root(), recorder.Callback());
			recorder.Take();

			const std::filesystem::path saved = folder.Write("M_Grass.json.tmp", "new");
			std::filesystem::last_write_time(saved, time + shift);
			watcher.Poll();
			// Drops the Added report for the .tmp file from the previous poll.
			recorder.Take();
			std::filesystem::rename(saved, target);
			// After the rename, the target counts as Modified even when its time is earlier, and
			// the .tmp path is reported Removed.
			watcher.Poll();
			const std::vector<Report> expected = {
				{ChangeType::Modified, target, {}},
				{ChangeType::Removed, folder.Root() / "M_Grass.json.tmp", {}},
			};
			EXPECT_EQ(recorder.Take(), expected);
		}
	}

	TEST(FileWatcher, IgnoreRulesHideFilesFromLaterPolls)
	{
		TempAssetFolder folder;
		folder.Write("settings.ini", "");
		folder.Write("UPPER.INI", "");
		folder.Write("Data/a.txt", "");
		folder.Write("DataOld/b.txt", "");
		folder.Write("Other/c.txt", "");
		Recorder recorder;
		FileWatcher watcher(folder.Root(), recorder.Callback());
		EXPECT_EQ(recorder.Take().size(), 5u);

		watcher.AddIgnoredExtension(".ini");
		// The ignored folder may be spelled with "..": rules compare normal forms.
		watcher.AddIgnoredDirectory(folder.Root() / "Other/../Data");
		watcher.AddIgnoredDirectory(folder.Root() / "Missing");
		watcher.AddIgnoredDirectory(folder.Root() / "settings.ini");
		// A rule naming a missing folder, a file or an empty path is accepted without throwing.
		watcher.AddIgnoredDirectory({});

		// Files known before the rules are reported removed once, then never.
		watcher.Poll();
		const std::vector<Report> expected = {
			{ChangeType::Removed, folder.Root() / "Data/a.txt", {}},
			{ChangeType::Removed, folder.Root() / "DataOld/b.txt", {}},
			{ChangeType::Removed, folder.Root() / "settings.ini", {}},
		};
		EXPECT_EQ(recorder.Take(), expected);

		folder.Rewrite("settings.ini", "x");
		folder.Rewrite("Data/a.txt", "x");
		folder.Rewrite("UPPER.INI", "x");
		// Rewriting ignored files gives no report; UPPER.INI is still reported, so the extension
		// rule is case-sensitive.
		watcher.Poll();
		const std::vector<Report> upper = {{ChangeType::Modified, folder.Root() / "UPPER.INI", {}}};
		EXPECT_EQ(recorder.Take(), upper);
	}

	TEST(FileWatcher, ThreadReportsChangesAndStopsPromptly)
	{
		TempAssetFolder folder;
		Recorder recorder;
		{
			FileWatcher watcher(folder.Root(), recorder.Callback());
			watcher.Start();
			folder.Write("late.txt", "");
			// The test polls every 20 ms for up to two seconds, waiting for the thread to notice
			// the new file.
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
			std::vector<Report> reports;
			while (reports.empty() && std::chrono::steady_clock::now() < deadline)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
				reports = recorder.Take();
			}
			ASSERT_EQ(reports.size(), 1u);
			EXPECT_EQ(reports[0].type, ChangeType::Added);
			// The report comes from the watcher's thread, not the test's thread.
			EXPECT_NE(reports[0].thread, std::this_thread::get_id());

			// Destroying the watcher while its thread sleeps wakes it.
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			const auto start = std::chrono::steady_clock::now();
			watcher.Stop();
			// The test allows 400 ms for Stop to return after the thread has been asleep.
			EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
		}
		// A watcher that never started stops at once.
		FileWatcher idle(folder.Root(), {});
	}

	TEST(FileWatcher, FailuresInsideAPollNeverLeaveIt)
	{
		TempAssetFolder folder;
		folder.Write("a.txt", "");
		int calls = 0;
		FileWatcher watcher(folder.Root(), [&](ChangeType, const std::filesystem::path&) {
			++calls;
			throw std::runtime_error("handler failed");
		});
		// The constructor's scan reached the handler and its exception did not escape
		// construction.
		EXPECT_EQ(calls, 1);
		folder.Write("b.txt", "");
		EXPECT_NO_THROW(watcher.Poll());
		EXPECT_EQ(calls, 2);

		// A root that vanished: the poll reports nothing rather than calling
		// every known file removed, and does not throw.
		std::filesystem::remove_all(folder.Root());
		EXPECT_NO_THROW(watcher.Poll());
		EXPECT_EQ(calls, 2);
		// A watcher can be built on a root that does not exist, with an empty callback.
		FileWatcher missingRoot(folder.Root() / "none", {});
	}
}
