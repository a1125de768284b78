#include "FlowTestNodes.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace
{
	using Clock = std::chrono::steady_clock;
	using namespace std::chrono_literals;

	struct DelayTests : ::testing::Test
	{
		void SetUp() override { RegisterFlowTestNodes(); }
	};

	// Start -> Delay; "Output" and "On Finished" each lead to a counter.
	struct DelayGraph
	{
		DelayGraph(float aSeconds, bool aLoops)
			: myMaker(std::make_unique<GraphMaker>())
			, myStart(myMaker->Add<TestStartEvent>())
			, myDelay(myMaker->Add<SGNode_FlowDelay>())
			, myOutput(myMaker->Add<TestCounter>())
			, myFinished(myMaker->Add<TestCounter>())
		{
			myMaker->Link(myStart, "Output", myDelay, "Input");
			myMaker->Link(myDelay, "Output", myOutput, "Input");
			myMaker->Link(myDelay, "On Finished", myFinished, "Input");
			myDelay.SetPinValue("Secunds", aSeconds);
			myDelay.SetPinValue("Loops", aLoops);
		}

		ScriptGraph& Graph() { return myMaker->myGraph; }
		std::uint32_t Handle() { return myDelay.GetPin("Handle").GetValue().Get<ScriptGraphLantentHandle>().myId; }

		// Runs the resumes handed in by workers, as an owner does each frame,
		// until the predicate holds or the time is up.
		bool PumpUntil(const std::function<bool()>& aDone, Clock::duration aLimit = 5s)
		{
			const Clock::time_point end = Clock::now() + aLimit;
			while (Clock::now() < end)
			{
				Graph().RunPendingResumes();
				if (aDone())
					return true;
				std::this_thread::sleep_for(1ms);
			}
			return aDone();
		}

		void PumpFor(Clock::duration aTime)
		{
			PumpUntil([] { return false; }, aTime);
		}

		std::unique_ptr<GraphMaker> myMaker;
		TestStartEvent& myStart;
		SGNode_FlowDelay& myDelay;
		TestCounter& myOutput;
		TestCounter& myFinished;
	};

	double SecondsSince(Clock::time_point aStart)
	{
		return std::chrono::duration<double>(Clock::now() - aStart).count();
	}
}

TEST_F(DelayTests, OutputGoesOnAtOnceAndOnFinishedOnceAfterTheDelay)
{
	DelayGraph graph(0.05f, false);
	const Clock::time_point start = Clock::now();
	EXPECT_EQ(RunAndCapture(graph.Graph(), "StartEvent"), "");
	EXPECT_EQ(graph.myOutput.myRuns.load(), 1);
	EXPECT_EQ(graph.Handle(), graph.myDelay.GetLatentHandle().myId);
	EXPECT_NE(graph.Handle(), 0u);

	// The worker never runs the graph itself: its resume waits for the owner.
	const Clock::time_point limit = Clock::now() + 5s;
	while (!graph.Graph().HasPendingResumes() && Clock::now() < limit)
		std::this_thread::sleep_for(1ms);
	EXPECT_TRUE(graph.Graph().HasPendingResumes());
	EXPECT_GE(SecondsSince(start), 0.05);
	EXPECT_EQ(graph.myFinished.myRuns.load(), 0);
	ASSERT_TRUE(graph.PumpUntil([&] { return graph.myFinished.myRuns.load() == 1; }));
	EXPECT_GE(SecondsSince(start), 0.05);
	graph.PumpFor(100ms);
	EXPECT_EQ(graph.myFinished.myRuns.load(), 1);
	EXPECT_EQ(graph.myOutput.myRuns.load(), 1);
}

TEST_F(DelayTests, LoopingDelayResumesEveryPeriodUntilDestroyed)
{
	DelayGraph graph(0.01f, true);
	RunAndCapture(graph.Graph(), "StartEvent");
	ASSERT_TRUE(graph.PumpUntil([&] { return graph.myFinished.myRuns.load() >= 3; }));
	// Destroyed while its worker waits: the worker is stopped and joined.
	const Clock::time_point start = Clock::now();
	graph.myMaker.reset();
	EXPECT_LT(SecondsSince(start), 1.0);
}

TEST_F(DelayTests, ReactivationSupersedesTheRunningWait)
{
	// The first wait is the shorter, and nothing runs resumes between the two
	// activations: however late the second comes on a busy machine, a first
	// wait that was not superseded shows as an early "On Finished".
	DelayGraph graph(0.05f, false);
	RunAndCapture(graph.Graph(), "StartEvent");
	const std::uint32_t first = graph.Handle();
	graph.myDelay.SetPinValue("Secunds", 0.2f);
	const Clock::time_point second = Clock::now();
	RunAndCapture(graph.Graph(), "StartEvent");
	EXPECT_NE(graph.Handle(), first);
	EXPECT_EQ(graph.myOutput.myRuns.load(), 2);
	ASSERT_TRUE(graph.PumpUntil([&] { return graph.myFinished.myRuns.load() == 1; }));
	EXPECT_GE(SecondsSince(second), 0.2);
	graph.PumpFor(250ms);
	EXPECT_EQ(graph.myFinished.myRuns.load(), 1);
}

TEST_F(DelayTests, ReactivationFromItsOwnOnFinishedChain)
{
	for (const bool loops : { false, true })
	{
		SCOPED_TRACE(loops);
		DelayGraph graph(0.01f, loops);
		// On Finished -> counter -> back into the Delay's own input.
		graph.myMaker->Link(graph.myFinished, "Output", graph.myDelay, "Input");
		RunAndCapture(graph.Graph(), "StartEvent");
		ASSERT_TRUE(graph.PumpUntil([&] { return graph.myFinished.myRuns.load() >= 4; }));
		// Each resumption activated the node anew, so "Output" ran each time.
		EXPECT_GE(graph.myOutput.myRuns.load(), 5);
		graph.myMaker.reset();
	}
}

TEST_F(DelayTests, DestroyingTheGraphStopsWaitsOfAnyLength)
{
	for (const float seconds : { 30.0f, 1.0e12f, std::numeric_limits<float>::infinity() })
	{
		SCOPED_TRACE(seconds);
		for (const bool loops : { false, true })
		{
			DelayGraph graph(seconds, loops);
			RunAndCapture(graph.Graph(), "StartEvent");
			std::this_thread::sleep_for(5ms);
			const Clock::time_point start = Clock::now();
			graph.myMaker.reset();
			EXPECT_LT(SecondsSince(start), 1.0);
		}
	}
}

TEST_F(DelayTests, LoopingZeroOrInvalidDelaysResumeOncePerPumpAndStop)
{
	for (const float seconds : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
	{
		SCOPED_TRACE(seconds);
		DelayGraph graph(seconds, true);
		RunAndCapture(graph.Graph(), "StartEvent");
		constexpr int pumps = 20;
		for (int i = 0; i < pumps; ++i)
		{
			std::this_thread::sleep_for(2ms);
			graph.Graph().RunPendingResumes();
		}
		// At most one resumption per run of the graph (the first may be taken
		// by the start run itself), so they cannot pile up.
		const int runs = graph.myFinished.myRuns.load();
		EXPECT_GE(runs, 1);
		EXPECT_LE(runs, pumps + 1);
		EXPECT_LE(graph.myOutput.myRuns.load(), 1);
		const Clock::time_point start = Clock::now();
		graph.myMaker.reset();
		EXPECT_LT(SecondsSince(start), 1.0);
	}
}

TEST_F(DelayTests, CancelledWaitNeverReachesOnFinished)
{
	for (const bool loops : { false, true })
	{
		SCOPED_TRACE(loops);
		DelayGraph graph(0.02f, loops);
		auto& cancel = graph.myMaker->Add<SGNode_FlowCancelHandle>();
		auto& cancelled = graph.myMaker->Add<TestCounter>();
		graph.myMaker->Link(graph.myDelay, "Output", cancel, "Input");
		graph.myMaker->Link(graph.myDelay, "Handle", cancel, "Handle");
		graph.myMaker->Link(cancel, "Output", cancelled, "Input");
		EXPECT_EQ(RunAndCapture(graph.Graph(), "StartEvent"), "");
		EXPECT_EQ(cancelled.myRuns.load(), 1);
		graph.PumpFor(150ms);
		EXPECT_EQ(graph.myFinished.myRuns.load(), 0);
	}
}

TEST_F(DelayTests, UnreadableInputsStartNoWorker)
{
	DelayGraph graph(0.01f, false);
	auto& broken = graph.myMaker->Add<TestFailingPure>();
	graph.myMaker->Link(broken, "Value", graph.myDelay, "Secunds");
	EXPECT_EQ(RunAndCapture(graph.Graph(), "StartEvent"), "ERROR: pure node failed\nERROR: Failed to read input data!\n");
	EXPECT_EQ(graph.myOutput.myRuns.load(), 0);
	EXPECT_EQ(graph.Handle(), 0u);
	graph.PumpFor(50ms);
	EXPECT_EQ(graph.myFinished.myRuns.load(), 0);
	EXPECT_FALSE(graph.Graph().HasPendingResumes());
}

TEST_F(DelayTests, ManyGraphsWithRunningDelaysDestroyedFromAnotherThread)
{
	std::vector<std::unique_ptr<DelayGraph>> graphs;
	for (int i = 0; i < 6; ++i)
	{
		graphs.push_back(std::make_unique<DelayGraph>(i % 2 == 0 ? 0.001f : 0.5f, i % 3 != 0));
		RunAndCapture(graphs.back()->Graph(), "StartEvent");
	}
	std::this_thread::sleep_for(20ms);
	std::thread destroyer([&] { graphs.clear(); });
	destroyer.join();
	EXPECT_TRUE(graphs.empty());
}
