/*
 * Drives whole graphs through RunEntryPoint and checks both what the interpreter prints to stdout
 * and what the test nodes recorded. Each test builds a fresh GraphMaker, adds nodes from
 * ScriptTestNodes.h and links their pins by name. It then runs an entry point through the
 * fixture's Run helper and inspects node fields such as myValues, myRuns, myIndex or myResumes.
 * The cases cover entry-point lookup, event arguments, pulling pure nodes, result codes, loops,
 * events queued during a run, latent handles, variables, limits on pull chains, and relinking.
 */
#include "ScriptTestNodes.h"

#include <Korvel/scripting/SGNode_PrintString.h>
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

#include <gtest/gtest.h>

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace
{
	struct InterpreterTests : ::testing::Test
	{
		// RegisterScriptTestNodes guards its work with a static, so calling it before every test
		// registers the node types only once per process.
		void SetUp() override { RegisterScriptTestNodes(); }

		// Runs an entry point and returns what it printed.
		std::string Run(ScriptGraph& aGraph, std::string_view aName, ScriptGraphArguments* aArguments = nullptr, bool* aResult = nullptr)
		{
			// Capture starts before the run so every line the interpreter or a node prints, error
			// reports included, ends up in the returned string.
			CaptureStdout();
			const bool result = aGraph.RunEntryPoint(aName, aArguments);
			// aResult is optional, so tests that only compare output can leave it null.
			if (aResult != nullptr)
				*aResult = result;
			return GetCapturedStdout();
		}
	};
}

TEST_F(InterpreterTests, UnknownEntryPointIsReportedAndKnownOnesReturnTrueEvenWhenFailing)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& scripted = maker.Add<TestScripted>();
	scripted.myFailure = "boom";
	maker.Link(start, "Output", scripted, "Input");

	// result starts as true, so the unknown-name case proves that RunEntryPoint really wrote
	// false.
	bool result = true;
	EXPECT_EQ(Run(maker.myGraph, "Nothing", nullptr, &result), "The entry point Nothing was not found in the graph!\n");
	EXPECT_FALSE(result);
	// A known entry point returns true even though the chain failed at the scripted node. The
	// failure only shows as the printed ERROR line.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent", nullptr, &result), "ERROR: boom\n");
	EXPECT_TRUE(result);
	// A chain that ended in an error must still leave the graph out of its running state.
	EXPECT_FALSE(maker.myGraph.IsRunning());
}

TEST_F(InterpreterTests, ArgumentsReachTheEventsOutputPins)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& recorder = maker.Add<TestRecorder>();
	maker.Link(start, "Output", recorder, "Input");
	maker.Link(start, "Delta Time", recorder, "Value");

	ScriptGraphArguments arguments;
	arguments.Set("Delta Time", 0.25f);
	arguments.Set("Label", 3);      // wrong type for the "Label" pin
	arguments.Set("Unrelated", 1.0f); // no pin: kept in the event's arguments only
	// Only the Label argument is reported, because it is an int and the pin holds a string. The
	// float Delta Time reaches the matching output pin, and Unrelated, which has no pin, prints
	// nothing.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent", &arguments),
		"Pin Label was found on the event Start but the pin types do not match! Argument type is Integer while Pin type is String.\n");
	EXPECT_EQ(recorder.myValues, (std::vector<float>{ 0.25f }));
	ASSERT_NE(start.GetExecuteArguments().Find("Unrelated"), nullptr);

	// Without arguments the pins keep their values, and so do the event's
	// remembered arguments.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");
	EXPECT_EQ(recorder.myValues, (std::vector<float>{ 0.25f, 0.25f }));
	ASSERT_NE(start.GetExecuteArguments().Find("Delta Time"), nullptr);
	EXPECT_EQ(start.GetExecuteArguments().Find("Delta Time")->Get<float>(), 0.25f);
}

TEST_F(InterpreterTests, ExecChainPullsPureNodesOnEveryRead)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& first = maker.Add<TestRecorder>();
	auto& second = maker.Add<TestRecorder>();
	auto& add = maker.Add<TestAddFloat>();
	auto& constant = maker.Add<TestConstFloat>();
	constant.SetPinValue("Value", 2.0f);
	add.SetPinValue("B", 0.5f);
	maker.Link(start, "Output", first, "Input");
	maker.Link(first, "Output", second, "Input");
	maker.Link(constant, "Value", add, "A");
	maker.Link(add, "Result", first, "Value");
	maker.Link(add, "Result", second, "Value");

	// Each recorder reads its Value by pulling add, and add in turn pulls constant. The constant's
	// 2.0 plus B's 0.5 gives 2.5 for both.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");
	EXPECT_EQ(first.myValues, (std::vector<float>{ 2.5f }));
	EXPECT_EQ(second.myValues, (std::vector<float>{ 2.5f }));
	// A count of 2 means one pull per recorder read: a pure result is not reused by the second
	// exec node in the same run.
	EXPECT_EQ(add.myRuns, 2);
	EXPECT_EQ(constant.myRuns, 2);
}

TEST_F(InterpreterTests, PrintStringWritesItsTextOrReportsBothFailures)
{
	GraphMaker maker;
	auto& test = maker.Add<TestEventNode>();
	auto& print = maker.Add<SGNode_PrintString>();
	// PrintString writes its String input followed by a newline, as the expected "abc\n" shows.
	print.SetPinValue("String", std::string("abc"));
	maker.Link(test, "Output", print, "Input");
	EXPECT_EQ(Run(maker.myGraph, "TestEvent"), "abc\n");

	GraphMaker failing;
	auto& event = failing.Add<TestEventNode>();
	auto& text = failing.Add<TestFloatToText>();
	auto& broken = failing.Add<TestFailingPure>();
	auto& failingPrint = failing.Add<SGNode_PrintString>();
	failing.Link(event, "Output", failingPrint, "Input");
	failing.Link(broken, "Value", text, "A");
	// The print pulls text, and text pulls broken. Each node that fails on the way prints its own
	// line: broken's Fail message, text's full-form read error naming its title To Text, and
	// finally the print's failure to read its input.
	failing.Link(text, "Result", failingPrint, "String");
	// One line per node on the failing chain, innermost first.
	EXPECT_EQ(Run(failing.myGraph, "TestEvent"),
		"ERROR: pure node failed\nERROR: Failed to get 'A' pin data! | To Text\nERROR: Could not read input!\n");
}

TEST_F(InterpreterTests, BadResultPinsStopTheRun)
{
	// Each case gives the result that TestScripted returns from Execute. The lambda receives the
	// scripted node and the custom event, so the result can name their pins or ids.
	struct Case
	{
		const char* myWhat;
		std::function<ScriptGraphNodeResult(TestScripted&, ScriptGraphNode&)> myResult;
		const char* myOutput;
	};
	// Pin 0 with Finished ends the chain quietly, the same as Finish() does. A Call aimed at the
	// scripted node's own id fails because that node is not an event. A Call aimed at the custom
	// event runs its chain and prints "called".
	const std::vector<Case> cases{
		{ "finished on a data pin", [](TestScripted& s, ScriptGraphNode&) { return ScriptGraphNodeResult{ Code::Finished, s.GetPin("Data").GetId() }; },
			"ERROR: Node did not return a valid Exec pin when signalling Finished!\n" },
		{ "finished on no pin of the graph", [](TestScripted&, ScriptGraphNode&) { return ScriptGraphNodeResult{ Code::Finished, 0x7FFFFFF0u }; },
			"ERROR: Node did not return a valid Exec pin when signalling Finished!\n" },
		{ "finished with pin 0", [](TestScripted&, ScriptGraphNode&) { return ScriptGraphNodeResult{ Code::Finished, 0 }; }, "" },
		{ "in progress on a data pin", [](TestScripted& s, ScriptGraphNode&) { return ScriptGraphNodeResult{ Code::InProgress, s.GetPin("Data").GetId() }; },
			"ERROR: Node did not return an Exec pin when signalling In Progress or did so on a non-existent pin!\n" },
		{ "call to a non-event", [](TestScripted& s, ScriptGraphNode&) { return ScriptGraphNodeResult{ Code::Call, s.GetId() }; },
			"ERROR: Could not find the node you wish to Call or the node is not an Event!\n" },
		{ "call to an event", [](TestScripted&, ScriptGraphNode& e) { return ScriptGraphNodeResult{ Code::Call, e.GetId() }; }, "called\n" },
	};
	for (const Case& c : cases)
	{
		GraphMaker maker;
		auto& start = maker.Add<TestStartEvent>();
		auto& scripted = maker.Add<TestScripted>();
		auto& custom = maker.AddCustomEvent("Custom");
		auto& print = maker.Add<SGNode_PrintString>();
		print.SetPinValue("String", std::string("called"));
		maker.Link(start, "Output", scripted, "Input");
		maker.Link(custom, "Output", print, "Input");
		// The result is built on every pass because the pins and nodes it names belong to that
		// pass's graph.
		scripted.myResult = c.myResult(scripted, custom);
		EXPECT_EQ(Run(maker.myGraph, "StartEvent"), c.myOutput) << c.myWhat;
	}
}

TEST_F(InterpreterTests, InProgressLoopsRunTheirBodyThenContinue)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& loop = maker.Add<TestLoop>();
	auto& body = maker.Add<TestRecorder>();
	auto& done = maker.Add<TestRecorder>();
	// With Count 3, the fresh entry gives Index 0 and each resume adds 1. Indices 0, 1 and 2 leave
	// through Body, and index 3 leaves through Completed, so body records three times and done
	// once.
	loop.SetPinValue("Count", 3);
	body.SetPinValue("Value", 1.0f);
	done.SetPinValue("Value", 9.0f);
	maker.Link(start, "Output", loop, "Input");
	maker.Link(loop, "Body", body, "Input");
	maker.Link(loop, "Completed", done, "Input");
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");
	EXPECT_EQ(body.myValues.size(), 3u);
	EXPECT_EQ(done.myValues, (std::vector<float>{ 9.0f }));

	// An unlinked body pin re-enters the loop at once.
	GraphMaker bare;
	auto& bareStart = bare.Add<TestStartEvent>();
	auto& bareLoop = bare.Add<TestLoop>();
	bareLoop.SetPinValue("Count", 5);
	bare.Link(bareStart, "Output", bareLoop, "Input");
	EXPECT_EQ(Run(bare.myGraph, "StartEvent"), "");
	// myIndex of 5 means the node was resumed five times after its fresh entry before Completed
	// was taken.
	EXPECT_EQ(bareLoop.myIndex, 5);
}

TEST_F(InterpreterTests, EventsFiredDuringARunQueueAfterTheChainInOrder)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& fireA = maker.Add<TestFireEvent>();
	auto& fireB = maker.Add<TestFireEvent>();
	auto& tail = maker.Add<SGNode_PrintString>();
	auto& a = maker.AddCustomEvent("A");
	auto& b = maker.AddCustomEvent("B");
	auto& printA = maker.Add<SGNode_PrintString>();
	auto& printB = maker.Add<SGNode_PrintString>();
	fireA.SetPinValue("Name", std::string("A"));
	fireB.SetPinValue("Name", std::string("B"));
	tail.SetPinValue("String", std::string("tail"));
	printA.SetPinValue("String", std::string("a"));
	printB.SetPinValue("String", std::string("b"));
	// The exec order is start, fireB, fireA, tail. Events fired while the graph runs are queued
	// rather than run at once, so tail prints first and then b and a follow in firing order.
	maker.Link(start, "Output", fireB, "Input");
	maker.Link(fireB, "Output", fireA, "Input");
	maker.Link(fireA, "Output", tail, "Input");
	maker.Link(a, "Output", printA, "Input");
	maker.Link(b, "Output", printB, "Input");
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "tail\nb\na\n");
	// The name given to AddCustomEvent serves both as the entry point and as the custom event's
	// title.
	EXPECT_TRUE(maker.myGraph.HasEntryPoint("A"));
	EXPECT_EQ(a.GetTitle(), "A");
}

TEST_F(InterpreterTests, PendingFramesOfAFailedRunGoFirstNextTime)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& fire = maker.Add<TestFireEvent>();
	auto& fail = maker.Add<TestScripted>();
	auto& queued = maker.AddCustomEvent("Queued");
	auto& other = maker.AddCustomEvent("Other");
	auto& printQueued = maker.Add<SGNode_PrintString>();
	auto& printOther = maker.Add<SGNode_PrintString>();
	fire.SetPinValue("Name", std::string("Queued"));
	fail.myFailure = "stop";
	printQueued.SetPinValue("String", std::string("queued"));
	printOther.SetPinValue("String", std::string("other"));
	maker.Link(start, "Output", fire, "Input");
	maker.Link(fire, "Output", fail, "Input");
	maker.Link(queued, "Output", printQueued, "Input");
	maker.Link(other, "Output", printOther, "Input");
	// fire queues the Queued event, then fail stops the chain before the queue is run, so only the
	// failure is printed.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "ERROR: stop\n");
	// The next run, even of a different entry point, first runs the frame the failed run left
	// pending, so "queued" comes before "other".
	EXPECT_EQ(Run(maker.myGraph, "Other"), "queued\nother\n");
}

TEST_F(InterpreterTests, LatentHandlesAreFreshPerEntryAndResumeOnlyTheLatest)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& latent = maker.Add<TestLatent>();
	auto& after = maker.Add<TestRecorder>();
	maker.Link(start, "Output", latent, "Input");
	maker.Link(latent, "Output", after, "Input");
	maker.Link(latent, "Payload", after, "Value");
	ScriptGraph& graph = maker.myGraph;

	// Each fresh entry into TestLatent publishes GetLatentHandle on its Handle pin and finishes,
	// so two runs give two handles.
	Run(graph, "StartEvent");
	const std::uint32_t first = latent.GetLatentHandle().myId;
	Run(graph, "StartEvent");
	const std::uint32_t second = latent.GetLatentHandle().myId;
	EXPECT_NE(first, 0u);
	EXPECT_NE(first, second);
	EXPECT_EQ(latent.GetPin("Handle").GetValue().Get<ScriptGraphLantentHandle>().myId, second);

	// Resuming the older handle does not reach the node: only the node's latest handle resumes it,
	// so myResumes stays 0.
	graph.ResumeLatent(first, nullptr);
	EXPECT_EQ(latent.myResumes, 0);
	ScriptGraphArguments payload;
	payload.Set("Payload", 4.0f);
	// The Payload argument lands on the Payload output pin, so after reads 4.0 when the resumed
	// node leaves through Output.
	graph.ResumeLatent(second, &payload);
	EXPECT_EQ(latent.myResumes, 1);
	EXPECT_EQ(after.myValues, (std::vector<float>{ 4.0f }));
	// The handle stays registered until released.
	graph.ResumeLatent(second, nullptr);
	EXPECT_EQ(latent.myResumes, 2);
	// Release succeeds only once for a registered handle. A second release, or an id never handed
	// out, returns false.
	EXPECT_TRUE(graph.ReleaseLatentHandle(second));
	EXPECT_FALSE(graph.ReleaseLatentHandle(second));
	EXPECT_FALSE(graph.ReleaseLatentHandle(9999));
	// Once released, the handle no longer reaches the node.
	graph.ResumeLatent(second, nullptr);
	EXPECT_EQ(latent.myResumes, 2);

	// A reset forgets handles but keeps counting.
	const std::uint32_t next = graph.GetNextHandle();
	graph.ResetState();
	Run(graph, "StartEvent");
	// The handle drawn after ResetState equals the GetNextHandle value read before the reset.
	EXPECT_EQ(latent.GetLatentHandle().myId, next);
}

TEST_F(InterpreterTests, VariablesAreSetAndReadWithinAChain)
{
	GraphMaker maker;
	// AddVariable refuses a second variable of the same name, even with a different type.
	ASSERT_TRUE(maker.myBuilder.AddVariable("Score", typeid(float)));
	EXPECT_FALSE(maker.myBuilder.AddVariable("Score", typeid(int)));
	auto& start = maker.Add<TestStartEvent>();
	auto& before = maker.Add<TestRecorder>();
	auto& set = maker.Add<SGNode_SetVariable>();
	auto& after = maker.Add<TestRecorder>();
	auto& get = maker.Add<SGNode_GetVariable>();
	ASSERT_TRUE(maker.myBuilder.BindVariableNode(set.GetId(), "Score"));
	ASSERT_TRUE(maker.myBuilder.BindVariableNode(get.GetId(), "Score"));
	// Binding fails for a node that is not a variable node and for a variable name never added.
	EXPECT_FALSE(maker.myBuilder.BindVariableNode(before.GetId(), "Score"));
	EXPECT_FALSE(maker.myBuilder.BindVariableNode(get.GetId(), "Missing"));
	set.SetPinValue("Set Score", 7.0f); // unlinked: its own constant is stored
	maker.Link(start, "Output", before, "Input");
	maker.Link(before, "Output", set, "Input");
	maker.Link(set, "Output", after, "Input");
	maker.Link(get, "Get Score", before, "Value");
	maker.Link(get, "Get Score", after, "Value");

	// before runs ahead of set, so it pulls the variable's starting value of 0. after runs behind
	// set and reads the stored 7.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");
	EXPECT_EQ(before.myValues, (std::vector<float>{ 0.0f }));
	EXPECT_EQ(after.myValues, (std::vector<float>{ 7.0f }));
	// The setter's own Get Score output also holds the value it just stored.
	EXPECT_EQ(set.GetPin("Get Score").GetValue().Get<float>(), 7.0f);
	// ResetState returns the variable to its starting value of 0.
	maker.myGraph.ResetState();
	EXPECT_EQ(maker.myGraph.FindVariable("Score")->GetValue().Get<float>(), 0.0f);
}

TEST_F(InterpreterTests, CyclesOfPureNodesAreRefusedWithoutRecursingForever)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& recorder = maker.Add<TestRecorder>();
	auto& first = maker.Add<TestAddFloat>();
	auto& second = maker.Add<TestAddFloat>();
	maker.Link(start, "Output", recorder, "Input");
	maker.Link(first, "Result", recorder, "Value");
	maker.Link(second, "Result", first, "A");
	// first and second now feed each other's A, so pulling first's Result would loop forever. The
	// interpreter reports the cycle instead, and the recorder's read fails.
	maker.Link(first, "Result", second, "A");
	// Several error lines are printed, so the checks search the output instead of comparing all of
	// it.
	const std::string output = Run(maker.myGraph, "StartEvent");
	EXPECT_NE(output.find("ERROR: Pure node Add feeds its own input!\n"), std::string::npos) << output;
	EXPECT_NE(output.find("ERROR: Failed to get 'Value' pin data! | Recorder\n"), std::string::npos) << output;
	EXPECT_TRUE(recorder.myValues.empty());
}

TEST_F(InterpreterTests, VeryLongPureChainsAreBounded)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& recorder = maker.Add<TestRecorder>();
	maker.Link(start, "Output", recorder, "Input");
	ScriptGraphNode* previous = &recorder;
	const char* previousPin = "Value";
	// MaxPullDepth + 10 chained adds force the pull from the recorder to go deeper than the bound
	// allows.
	for (int i = 0; i < ScriptGraph::MaxPullDepth + 10; ++i)
	{
		auto& add = maker.Add<TestAddFloat>();
		// Each new add feeds the A input of the node made before it, which builds one straight
		// chain ending at the recorder's Value.
		maker.Link(add, "Result", *previous, previousPin);
		previous = &add;
		previousPin = "A";
	}
	const std::string output = Run(maker.myGraph, "StartEvent");
	EXPECT_NE(output.find("ERROR: Chain of pure nodes is too deep at Add!\n"), std::string::npos);
	EXPECT_TRUE(recorder.myValues.empty());

	// Within the bound the chain evaluates.
	GraphMaker shorter;
	auto& shortStart = shorter.Add<TestStartEvent>();
	auto& shortRecorder = shorter.Add<TestRecorder>();
	shorter.Link(shortStart, "Output", shortRecorder, "Input");
	previous = &shortRecorder;
	previousPin = "Value";
	// 100 adds, each with B set to 1.0 and the innermost A left at 0, sum to 100.0 at the
	// recorder.
	for (int i = 0; i < 100; ++i)
	{
		auto& add = shorter.Add<TestAddFloat>();
		add.SetPinValue("B", 1.0f);
		shorter.Link(add, "Result", *previous, previousPin);
		previous = &add;
		previousPin = "A";
	}
	EXPECT_EQ(Run(shorter.myGraph, "StartEvent"), "");
	EXPECT_EQ(shortRecorder.myValues, (std::vector<float>{ 100.0f }));
}

TEST_F(InterpreterTests, RunsFollowLinksAsTheyAreAfterRelinkingAndUnlinking)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& first = maker.Add<TestRecorder>();
	auto& second = maker.Add<TestRecorder>();
	auto& one = maker.Add<TestConstFloat>();
	auto& two = maker.Add<TestConstFloat>();
	one.SetPinValue("Value", 1.0f);
	two.SetPinValue("Value", 2.0f);
	first.SetPinValue("Value", 9.0f);
	maker.Link(start, "Output", first, "Input");
	maker.Link(one, "Value", first, "Value");
	maker.Link(one, "Value", second, "Value");
	// First run: only first is on the exec chain, and it reads one's 1.0.
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");

	// A second link replaces the exec output's and the data input's edge.
	maker.Link(start, "Output", second, "Input");
	maker.Link(two, "Value", second, "Value");
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");

	// An input whose edge is removed reads its own value again, while the
	// output it was linked from still feeds its other inputs.
	maker.Link(second, "Output", first, "Input");
	// Third run: start, second, first. Linking two replaces one's edge on first's Value, and
	// Unlink then removes it, so first reads its own 9.0 while second still reads 2.0 from two.
	maker.Link(two, "Value", first, "Value");
	maker.myBuilder.Unlink(first.GetPin("Value").GetId());
	EXPECT_EQ(Run(maker.myGraph, "StartEvent"), "");

	EXPECT_EQ(first.myValues, (std::vector<float>{ 1.0f, 9.0f }));
	EXPECT_EQ(second.myValues, (std::vector<float>{ 2.0f, 2.0f }));
}
