/*
 * Tests the timer nodes, each of which takes a ScriptTimer value and writes a modified copy or a
 * reading to its output. SetUp swaps the timer clock for TestClock so tests control time by
 * setting theNow in nanoseconds, and TearDown puts the default clock back. Most helpers create a
 * single node, set its input pins, run it with DoOperation outside any graph and return its
 * output. As a result, every operation yields a new timer and the caller's timer only changes when
 * it assigns the result. The final test shows the same rule for a timer held in a graph variable:
 * only storing the result back changes the variable.
 */
#include "FlowTestNodes.h"

#include <Korvel/scripting/ScriptGraphVariableNodes.h>

#include <functional>
#include <memory>

namespace
{
	// The fake clock in nanoseconds; TestClock reports its current value.
	std::atomic<std::int64_t> theNow{ 0 };
	std::int64_t TestClock() { return theNow.load(); }
	// One second in clock units. For example, theNow = 3 * Second is three seconds.
	constexpr std::int64_t Second = 1'000'000'000;

	struct TimerNodeTests : ::testing::Test
	{
		void SetUp() override
		{
			RegisterFlowTestNodes();
			theNow = 0;
			// Set in every SetUp, so each test starts with a fake clock reading 0.
			SetScriptTimerClock(&TestClock);
		}
		// Passing nullptr restores the default clock, which a later test checks is the steady
		// clock.
		void TearDown() override { SetScriptTimerClock(nullptr); }
	};

	ScriptTimer MakeTimer(std::int64_t aStart, float aStored, bool aActive)
	{
		ScriptTimer timer;
		timer.myStart = aStart;
		timer.myStored = aStored;
		timer.myActive = aActive;
		return timer;
	}

	// Runs a node outside any graph, so it reads its own input pins.
	template <class T>
	T RunForOutput(ScriptGraphNode& aNode, std::string_view aOutput)
	{
		const ScriptGraphNodeResult result = aNode.DoOperation(0, false);
		// Every timer node is expected to finish through its "Output" exec pin. The error text is
		// shown if it does not.
		EXPECT_EQ(result.myCode, Code::Finished) << aNode.GetErrorText();
		EXPECT_EQ(result.myPin, aNode.GetPin("Output").GetId());
		return aNode.GetPin(aOutput).GetValue().Get<T>();
	}

	// Creates a fresh node of the given type per call and returns the timer it writes to "Timer
	// Result".
	template <class Node>
	ScriptTimer Apply(const ScriptTimer& aTimer)
	{
		Node node;
		node.SetPinValue("Timer", aTimer);
		return RunForOutput<ScriptTimer>(node, "Timer Result");
	}

	float Elapsed(const ScriptTimer& aTimer)
	{
		SGNode_TimerGetTimerTime node;
		node.SetPinValue("Timer", aTimer);
		return RunForOutput<float>(node, "Time");
	}

	bool IsActive(const ScriptTimer& aTimer)
	{
		SGNode_TimerIsTimerActive node;
		node.SetPinValue("Timer", aTimer);
		return RunForOutput<bool>(node, "Is Active");
	}

	ScriptTimer SetTime(const ScriptTimer& aTimer, float aTime)
	{
		SGNode_TimerSetTimerTime node;
		node.SetPinValue("Timer", aTimer);
		node.SetPinValue("Time", aTime);
		return RunForOutput<ScriptTimer>(node, "Timer Result");
	}

	void ExpectTimer(const ScriptTimer& aActual, const ScriptTimer& aExpected)
	{
		EXPECT_EQ(aActual.myStart, aExpected.myStart);
		EXPECT_EQ(aActual.myStored, aExpected.myStored);
		EXPECT_EQ(aActual.myActive, aExpected.myActive);
	}
}

TEST_F(TimerNodeTests, NodesAreRegisteredWithTheirTitlesAndPins)
{
	struct Case
	{
		const char* myName;
		const char* myTitle;
		const char* myOutput;
		const char* myOutputType;
	};
	const std::vector<Case> cases{
		{ "TimerStartTimer", "Start Timer", "Timer Result", "Timer" },
		{ "TimerStopTimer", "Stop Timer", "Timer Result", "Timer" },
		{ "TimerResetTimer", "Reset Timer", "Timer Result", "Timer" },
		{ "TimerRestartTimer", "Restart Timer", "Timer Result", "Timer" },
		{ "TimerGetTimerTime", "Get Timer Time", "Time", "Float" },
		{ "TimerSetTimerTime", "Set Timer Time", "Timer Result", "Timer" },
		{ "TimerIsTimerActive", "Is Timer Active", "Is Active", "Boolean" },
	};
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		const ScriptGraphTypeEntry* entry = registry.FindTypeByName(c.myName);
		ASSERT_NE(entry, nullptr);
		EXPECT_EQ(registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema)).count(*entry->myType), 1u);
		auto& node = *static_cast<ScriptGraphNode*>(entry->myPrototype);
		EXPECT_EQ(node.GetTitle(), c.myTitle);
		EXPECT_EQ(node.GetMenuName(), c.myTitle);
		EXPECT_EQ(node.GetCategory(), "Timer");
		EXPECT_EQ(node.GetNodeKind(), ScriptGraphNodeKind::Generic);
		EXPECT_EQ(node.GetFlags(), 0u);

		std::vector<const ScriptGraphPin*> pins;
		for (const auto& [id, pin] : node.GetPins())
			pins.push_back(&pin);
		std::sort(pins.begin(), pins.end(), [](const ScriptGraphPin* aA, const ScriptGraphPin* aB) { return aA->GetId() < aB->GetId(); });
		std::vector<std::string> names;
		for (const ScriptGraphPin* pin : pins)
		{
			EXPECT_FALSE(pin->IsDisplayed()) << pin->GetName();
			names.push_back(pin->GetName() + (pin->IsExec() ? "" : ":" + std::string(pin->GetValue().GetTypeName())));
		}
		std::vector<std::string> expected{ "Input", "Timer:Timer" };
		if (std::string_view(c.myName) == "TimerSetTimerTime")
			expected.push_back("Time:Float");
		expected.push_back("Output");
		expected.push_back(std::string(c.myOutput) + ":" + c.myOutputType);
		EXPECT_EQ(names, expected);
		EXPECT_TRUE(node.GetPin("Output").IsOutput());
		EXPECT_TRUE(node.GetPin(c.myOutput).IsOutput());
	}
}

TEST_F(TimerNodeTests, EachOperationWorksOnACopyOfTheTimer)
{
	struct Case
	{
		const char* myWhat;
		std::function<ScriptTimer(const ScriptTimer&)> myApply;
		ScriptTimer myInput;
		ScriptTimer myExpected;
	};
	// Every case runs at 100 seconds. Stop adds now minus start to the stored time: 0.5 + (100 -
	// 98) = 2.5.
	const std::int64_t now = 100 * Second;
	const std::vector<Case> cases{
		{ "start a stopped timer", &Apply<SGNode_TimerStartTimer>, MakeTimer(7, 4.0f, false), MakeTimer(now, 4.0f, true) },
		{ "start keeps a running timer's start", &Apply<SGNode_TimerStartTimer>, MakeTimer(50 * Second, 1.5f, true), MakeTimer(50 * Second, 1.5f, true) },
		{ "stop adds the running period", &Apply<SGNode_TimerStopTimer>, MakeTimer(98 * Second, 0.5f, true), MakeTimer(now, 2.5f, false) },
		{ "stop leaves a stopped timer", &Apply<SGNode_TimerStopTimer>, MakeTimer(7, 4.0f, false), MakeTimer(7, 4.0f, false) },
		{ "reset", &Apply<SGNode_TimerResetTimer>, MakeTimer(7, 4.0f, true), MakeTimer(now, 0.0f, false) },
		{ "restart", &Apply<SGNode_TimerRestartTimer>, MakeTimer(7, 4.0f, false), MakeTimer(now, 0.0f, true) },
		{ "set on a stopped timer", [](const ScriptTimer& aTimer) { return SetTime(aTimer, 10.0f); }, MakeTimer(7, 4.0f, false), MakeTimer(now, 10.0f, false) },
		{ "set on a running timer", [](const ScriptTimer& aTimer) { return SetTime(aTimer, 10.0f); }, MakeTimer(7, 4.0f, true), MakeTimer(now, 10.0f, true) },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myWhat);
		theNow = now;
		ExpectTimer(c.myApply(c.myInput), c.myExpected);
	}
}

TEST_F(TimerNodeTests, StartAndStopPauseAndResumeTheCount)
{
	ScriptTimer timer;
	// A default ScriptTimer is stopped and reads 0 seconds.
	EXPECT_EQ(Elapsed(timer), 0.0f);
	EXPECT_FALSE(IsActive(timer));

	theNow = 3 * Second;
	timer = Apply<SGNode_TimerStartTimer>(timer);
	EXPECT_TRUE(IsActive(timer));
	theNow += 2 * Second;
	// A running timer reads its stored time plus the time since its start: 0 + (5 - 3) = 2.
	EXPECT_EQ(Elapsed(timer), 2.0f);
	timer = Apply<SGNode_TimerStopTimer>(timer);
	theNow += 5 * Second;
	// While stopped, the five seconds that pass are not counted.
	EXPECT_EQ(Elapsed(timer), 2.0f);
	EXPECT_FALSE(IsActive(timer));
	timer = Apply<SGNode_TimerStartTimer>(timer);
	theNow += Second;
	// After resuming, the count continues from the stored 2 seconds: 2 + 1 = 3.
	EXPECT_EQ(Elapsed(timer), 3.0f);
	theNow += Second / 2;
	timer = Apply<SGNode_TimerStartTimer>(timer); // already running: no reset
	EXPECT_EQ(Elapsed(timer), 3.5f);

	// Set continues from the given time while the timer runs.
	timer = SetTime(timer, 10.0f);
	EXPECT_EQ(Elapsed(timer), 10.0f);
	theNow += Second / 4;
	EXPECT_EQ(Elapsed(timer), 10.25f);
	// Reset also stops the timer, which is why a second later it still reads 0.
	timer = Apply<SGNode_TimerResetTimer>(timer);
	theNow += Second;
	EXPECT_EQ(Elapsed(timer), 0.0f);
	timer = Apply<SGNode_TimerRestartTimer>(timer);
	theNow += Second;
	// Restart zeroes the count and starts it running, so one second later it reads 1.
	EXPECT_EQ(Elapsed(timer), 1.0f);
}

TEST_F(TimerNodeTests, TheDefaultClockIsTheSteadyClock)
{
	SetScriptTimerClock(nullptr);
	// Nanoseconds since the steady clock's epoch, the same units the timer's start is compared in.
	const std::int64_t before = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	const ScriptTimer timer = Apply<SGNode_TimerRestartTimer>(ScriptTimer{});
	const std::int64_t after = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	// The restarted timer's start must lie between the two readings taken around it.
	EXPECT_GE(timer.myStart, before);
	EXPECT_LE(timer.myStart, after);
}

TEST_F(TimerNodeTests, UnreadableOrUnwritablePinsFailWithoutWriting)
{
	struct Case
	{
		const char* myWhat;
		std::function<std::unique_ptr<ScriptGraphNode>()> myMake;
		const char* myOutput;
		std::string myMessage;
	};
	// Builds a factory that creates a Start Timer node with the named pin removed.
	const auto startWithout = [](const char* aPin) {
		return [aPin] {
			auto node = std::make_unique<SGNode_TimerStartTimer>();
			node->RemovePin(node->GetPin(aPin).GetId());
			return std::unique_ptr<ScriptGraphNode>(std::move(node));
		};
	};
	const std::vector<Case> cases{
		{ "no timer pin", startWithout("Timer"), "Timer Result", "Failed to get 'Timer' pin! That pin does not exist! | Start Timer" },
		{ "no result pin", startWithout("Timer Result"), nullptr, "Failed to set 'Timer Result' pin! That pin does not exist! | Start Timer" },
		{ "timer of another type",
			[] {
				auto node = std::make_unique<SGNode_TimerStopTimer>();
				node->GetPin("Timer").SetValueType(typeid(float));
				return std::unique_ptr<ScriptGraphNode>(std::move(node));
			},
			"Timer Result", "Failed to get 'Timer' pin data! | Stop Timer" },
		{ "time of another type",
			[] {
				auto node = std::make_unique<SGNode_TimerSetTimerTime>();
				node->GetPin("Time").SetValueType(typeid(int));
				return std::unique_ptr<ScriptGraphNode>(std::move(node));
			},
			"Timer Result", "Failed to get 'Time' pin data! | Set Timer Time" },
		{ "output of another type",
			[] {
				auto node = std::make_unique<SGNode_TimerGetTimerTime>();
				node->GetPin("Time").SetValueType(typeid(int));
				return std::unique_ptr<ScriptGraphNode>(std::move(node));
			},
			nullptr, "Failed to set 'Time' pin data! | Get Timer Time" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myWhat);
		theNow = 5 * Second;
		std::unique_ptr<ScriptGraphNode> node = c.myMake();
		const ScriptGraphNodeResult result = node->DoOperation(0, false);
		// A failed operation returns Error with pin id 0. The error text is the message followed
		// by " | " and the node title.
		EXPECT_EQ(result.myCode, Code::Error);
		EXPECT_EQ(result.myPin, 0u);
		EXPECT_EQ(node->GetErrorText(), c.myMessage);
		// Where the output pin still exists and holds a timer, it must still hold a default
		// ScriptTimer, showing that nothing was written before the failure.
		if (c.myOutput != nullptr)
			ExpectTimer(node->GetPin(c.myOutput).GetValue().Get<ScriptTimer>(), ScriptTimer{});
	}
}

TEST_F(TimerNodeTests, ATimerInAVariableChangesOnlyWhenTheResultIsStoredBack)
{
	for (const bool storeBack : { false, true })
	{
		SCOPED_TRACE(storeBack);
		GraphMaker maker;
		ASSERT_TRUE(maker.myBuilder.AddVariable("Clock", typeid(ScriptTimer)));
		auto& start = maker.Add<TestStartEvent>();
		auto& startTimer = maker.Add<SGNode_TimerStartTimer>();
		auto& isActive = maker.Add<SGNode_TimerIsTimerActive>();
		auto& get = maker.Add<SGNode_GetVariable>();
		ASSERT_TRUE(maker.myBuilder.BindVariableNode(get.GetId(), "Clock"));
		maker.Link(start, "Output", startTimer, "Input");
		// The Get Variable node is pure and feeds both timer nodes, so Is Active reads the
		// variable afresh when it runs.
		maker.Link(get, "Get Clock", startTimer, "Timer");
		maker.Link(get, "Get Clock", isActive, "Timer");
		if (storeBack)
		{
			auto& set = maker.Add<SGNode_SetVariable>();
			ASSERT_TRUE(maker.myBuilder.BindVariableNode(set.GetId(), "Clock"));
			maker.Link(startTimer, "Output", set, "Input");
			maker.Link(startTimer, "Timer Result", set, "Set Clock");
			maker.Link(set, "Output", isActive, "Input");
		}
		else
		{
			maker.Link(startTimer, "Output", isActive, "Input");
		}
		theNow = 42 * Second;
		EXPECT_EQ(RunAndCapture(maker.myGraph, "StartEvent"), "");
		// Start Timer's own result is active in both cases, because the node changes only its
		// copy.
		EXPECT_TRUE(startTimer.GetPin("Timer Result").GetValue().Get<ScriptTimer>().myActive);
		EXPECT_EQ(isActive.GetPin("Is Active").GetValue().Get<bool>(), storeBack);
		const ScriptTimer& stored = maker.myGraph.FindVariable("Clock")->GetValue().Get<ScriptTimer>();
		EXPECT_EQ(stored.myActive, storeBack);
		// Only when the result is written back through Set Variable does the stored timer become
		// active, with its start at 42 seconds.
		EXPECT_EQ(stored.myStart, storeBack ? 42 * Second : 0);
	}
}
