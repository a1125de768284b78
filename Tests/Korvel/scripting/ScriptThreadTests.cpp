/*
 * Checks that latent resumes posted to a script graph from worker threads are queued and run only
 * on the owning thread, either ahead of the next entry point it runs or when it calls
 * RunPendingResumes. LatentGraph builds a small graph whose start event stops at a latent node.
 * Each resume test first runs StartEvent on the main thread to get the latent handle, then passes
 * that handle to other threads. A third test creates edges and nodes on several threads at once
 * and expects every object id to be distinct.
 */
#include "ScriptTestNodes.h"

#include <Korvel/scripting/SGNode_PrintString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace
{
	// Runs RegisterScriptTestNodes before every test so that the test node types used by
	// LatentGraph are available to the graph maker.
	struct ThreadTests : ::testing::Test
	{
		void SetUp() override { RegisterScriptTestNodes(); }
	};

	// Start -> Latent -> Print "resumed"; custom event Other -> Print "other".
	struct LatentGraph
	{
		// myMaker is declared before the two references, so it is built before these initialisers
		// call Add on it; putting the references first would call Add on an unbuilt maker.
		LatentGraph()
			: myStart(myMaker.Add<TestStartEvent>())
			, myLatent(myMaker.Add<TestLatent>())
		{
			auto& resumed = myMaker.Add<SGNode_PrintString>();
			auto& other = myMaker.AddCustomEvent("Other");
			auto& printOther = myMaker.Add<SGNode_PrintString>();
			resumed.SetPinValue("String", std::string("resumed"));
			printOther.SetPinValue("String", std::string("other"));
			myMaker.Link(myStart, "Output", myLatent, "Input");
			myMaker.Link(myLatent, "Output", resumed, "Input");
			myMaker.Link(other, "Output", printOther, "Input");
		}

		GraphMaker myMaker;
		TestStartEvent& myStart;
		TestLatent& myLatent;
	};
}

TEST_F(ThreadTests, ResumesFromOtherThreadsWaitForTheOwningThread)
{
	LatentGraph graph;
	ScriptGraph& scriptGraph = graph.myMaker.myGraph;
	CaptureStdout();
	scriptGraph.RunEntryPoint("StartEvent", nullptr);
	// The handle is read only after StartEvent has run, because the latent node gets it during
	// that run.
	const std::uint32_t handle = graph.myLatent.GetLatentHandle().myId;

	// A resume from a thread that doesn't own the graph: the checks below expect it only to be
	// queued, with no resume counted yet and a pending entry left.
	std::thread worker([&] { scriptGraph.ResumeLatent(handle, nullptr); });
	worker.join();
	EXPECT_EQ(graph.myLatent.myResumes, 0);
	EXPECT_TRUE(scriptGraph.HasPendingResumes());

	// The resume was handed in before the event fired, so it runs first.
	scriptGraph.RunEntryPoint("Other", nullptr);
	EXPECT_EQ(GetCapturedStdout(), "resumed\nother\n");
	EXPECT_EQ(graph.myLatent.myResumes, 1);
	EXPECT_FALSE(scriptGraph.HasPendingResumes());

	// Without an event, the owner drains them itself.
	CaptureStdout();
	std::thread again([&] { scriptGraph.ResumeLatent(handle, nullptr); });
	again.join();
	scriptGraph.RunPendingResumes();
	EXPECT_EQ(GetCapturedStdout(), "resumed\n");
}

TEST_F(ThreadTests, ManyWorkersResumingWhileTheOwnerRuns)
{
	LatentGraph graph;
	ScriptGraph& scriptGraph = graph.myMaker.myGraph;
	CaptureStdout();
	scriptGraph.RunEntryPoint("StartEvent", nullptr);
	const std::uint32_t handle = graph.myLatent.GetLatentHandle().myId;

	// 4 workers each post 50 resumes, so 200 resumes are expected in the end.
	constexpr int workers = 4;
	constexpr int resumesEach = 50;
	std::atomic<int> finished{ 0 };
	std::vector<std::thread> threads;
	for (int i = 0; i < workers; ++i)
	{
		threads.emplace_back([&] {
			for (int r = 0; r < resumesEach; ++r)
				scriptGraph.ResumeLatent(handle, nullptr);
			++finished;
		});
	}
	// The owner keeps running events and draining the queue while workers are still posting, so
	// queueing and draining overlap; the drain after the joins picks up resumes posted after the
	// last pass of this loop.
	while (finished.load() < workers)
	{
		scriptGraph.RunEntryPoint("Other", nullptr);
		scriptGraph.RunPendingResumes();
	}
	for (std::thread& thread : threads)
		thread.join();
	scriptGraph.RunPendingResumes();
	// Discards the captured text; how "resumed" and "other" interleave depends on thread timing,
	// so only the resume count is checked.
	GetCapturedStdout();
	// 4 × 50 = 200: every posted resume must run exactly once, with none lost or run twice.
	EXPECT_EQ(graph.myLatent.myResumes, workers * resumesEach);
}

TEST_F(ThreadTests, ObjectIdsStayUniqueAcrossThreads)
{
	constexpr int threadCount = 4;
	constexpr int perThread = 2000;
	std::vector<std::vector<std::uint32_t>> ids(threadCount);
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t)
	{
		// Each thread writes only to its own ids[t], and the outer vector is sized before any
		// thread starts, so it never reallocates while threads run.
		threads.emplace_back([&ids, t] {
			for (int i = 0; i < perThread / 2; ++i)
			{
				ScriptGraphEdge edge;
				ids[t].push_back(edge.GetId());
				TestConstFloat node; // a node and its pin
				ids[t].push_back(node.GetId());
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	std::set<std::uint32_t> all;
	for (const auto& list : ids)
		all.insert(list.begin(), list.end());
	// Each thread runs perThread / 2 = 1000 iterations that push two ids, so it records 2000 ids,
	// and 4 threads record 8000; the set reaches that size only if no id repeats across edges,
	// nodes or threads.
	EXPECT_EQ(all.size(), static_cast<std::size_t>(threadCount * perThread));
}
