/*
 * Checks the flow-control nodes Branch, While, For, Delay and Cancel Handle. It covers both how
 * they are registered and how they steer execution inside small graphs built with GraphMaker. Most
 * tests wire a TestStartEvent into the node under test and then inspect downstream test nodes:
 * TestIntRecorder logs the values it read, TestCounter counts its runs, and TestFeed supplies one
 * value per evaluation and fails once its list is used up. RunAndCapture runs an entry point and
 * returns what was printed, so an empty string means no error was reported. Each fixture SetUp
 * registers the test nodes, and RegisterFlowTestNodes does that work only once through a
 * function-local static.
 */
#include "FlowTestNodes.h"

#include <Korvel/scripting/GraphData.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{
	struct FlowControlTests : ::testing::Test
	{
		void SetUp() override { RegisterFlowTestNodes(); }
	};

	// The pins of a node in the order its constructor added them.
	std::vector<std::string> DescribePins(ScriptGraphNode& aNode)
	{
		std::vector<const ScriptGraphPin*> pins;
		for (const auto& [id, pin] : aNode.GetPins())
			pins.push_back(&pin);
		// Sorting by pin id is what puts the pins in the order the constructor added them,
		// whatever order GetPins iterates in.
		std::sort(pins.begin(), pins.end(), [](const ScriptGraphPin* aA, const ScriptGraphPin* aB) { return aA->GetId() < aB->GetId(); });
		std::vector<std::string> result;
		for (const ScriptGraphPin* pin : pins)
		{
			// Each pin becomes one line such as "in Condition Boolean" or "out True exec". Exec
			// pins carry "exec" where data pins carry their type name.
			std::string text = pin->IsInput() ? "in " : "out ";
			text += pin->GetName();
			text += pin->IsExec() ? " exec" : " " + std::string(pin->GetValue().GetTypeName());
			// " shown" is added only for displayed pins. No expected list in the registration test
			// contains it, so none of these nodes displays a pin by default.
			if (pin->IsDisplayed())
				text += " shown";
			result.push_back(text);
		}
		return result;
	}

	// Start -> For; the body and "Completed" each record "Index".
	struct ForGraph
	{
		// Passing false leaves "Loop Body" unconnected, so a test can run For with no body edge
		// and link one afterwards.
		explicit ForGraph(bool aLinkBody = true)
			: myStart(myMaker.Add<TestStartEvent>())
			, myFor(myMaker.Add<SGNode_FlowFor>())
			, myBody(myMaker.Add<TestIntRecorder>())
			, myCompleted(myMaker.Add<TestIntRecorder>())
		{
			myMaker.Link(myStart, "Output", myFor, "Input");
			if (aLinkBody)
				myMaker.Link(myFor, "Loop Body", myBody, "Input");
			myMaker.Link(myFor, "Completed", myCompleted, "Input");
			// Both recorders read the same "Index" output. Each therefore logs whatever Index
			// holds at the moment it runs, and the Completed recorder logs the value the loop
			// leaves behind.
			myMaker.Link(myFor, "Index", myBody, "Value");
			myMaker.Link(myFor, "Index", myCompleted, "Value");
		}

		// myMaker is declared before the references, and members are initialized in declaration
		// order. The maker therefore exists before its Add calls bind the node references.
		GraphMaker myMaker;
		TestStartEvent& myStart;
		SGNode_FlowFor& myFor;
		TestIntRecorder& myBody;
		TestIntRecorder& myCompleted;
	};
}

TEST_F(FlowControlTests, NodesAreRegisteredWithTheirTitlesKindsAndPins)
{
	struct Case
	{
		const char* myName;
		const char* myTitle;
		bool myLatent;
		std::vector<std::string> myPins;
	};
	const std::vector<Case> cases{
		{ "FlowBranch", "Branch", false, { "in Input exec", "in Condition Boolean", "out True exec", "out False exec" } },
		{ "FlowCancelHandle", "Cancel Handle", false, { "in Input exec", "in Handle Latent Handle", "out Output exec" } },
		{ "FlowDelay", "Delay", true,
			{ "in Input exec", "in Secunds Float", "in Loops Boolean", "out Output exec", "out Handle Latent Handle", "out On Finished exec" } },
		{ "FlowFor", "For", false,
			{ "in Input exec", "in First Index Integer", "in Last Index Integer", "out Loop Body exec", "out Index Integer", "out Completed exec" } },
		{ "FlowWhile", "While", false, { "in Input exec", "in Condition Boolean", "out Loop Body exec", "out Completed exec" } },
	};
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		const ScriptGraphTypeEntry* entry = registry.FindTypeByName(c.myName);
		ASSERT_NE(entry, nullptr);
		// The node type must be listed exactly once among the node types of the base
		// ScriptGraphSchema.
		EXPECT_EQ(registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema)).count(*entry->myType), 1u);
		EXPECT_EQ(entry->myCopy, nullptr);
		// The registry's prototype instance is what gets inspected here; no node is created per
		// case.
		auto& node = *static_cast<ScriptGraphNode*>(entry->myPrototype);
		EXPECT_NE(dynamic_cast<ScriptGraphFlowControlNode*>(&node), nullptr);
		EXPECT_EQ(node.GetTitle(), c.myTitle);
		EXPECT_EQ(node.GetMenuName(), c.myTitle);
		EXPECT_EQ(node.GetCategory(), "Flow Control");
		EXPECT_EQ(node.GetNodeKind(), ScriptGraphNodeKind::FlowControl);
		// Only Delay expects the Latent flag; every other flow node expects no flags at all.
		EXPECT_EQ(node.GetFlags(), c.myLatent ? ScriptGraphNodeFlags::Latent : 0u);
		EXPECT_EQ(DescribePins(node), c.myPins);
	}
}

TEST_F(FlowControlTests, ForRunsItsBodyFromFirstToLastIndexInclusive)
{
	struct Case
	{
		int myFirst;
		int myLast;
		std::vector<int> myBody;
		int myIndexAfter;
	};
	// A non-empty range leaves Index at Last. An empty range leaves it at First Index - 1: 5..4
	// leaves 4 and 10..INT_MIN leaves 9. Completed records that same value.
	const std::vector<Case> cases{
		{ 0, 2, { 0, 1, 2 }, 2 },
		{ 3, 3, { 3 }, 3 },
		{ -2, 0, { -2, -1, 0 }, 0 },
		{ 5, 4, {}, 4 },
		{ 10, INT_MIN, {}, 9 },
		// Counting starts at the smallest int although First Index - 1 wraps.
		{ INT_MIN, INT_MIN + 1, { INT_MIN, INT_MIN + 1 }, INT_MIN + 1 },
		// A loop up to the largest int ends there instead of wrapping around.
		{ INT_MAX - 1, INT_MAX, { INT_MAX - 1, INT_MAX }, INT_MAX },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.myFirst << ".." << c.myLast);
		ForGraph graph;
		graph.myFor.SetPinValue("First Index", c.myFirst);
		graph.myFor.SetPinValue("Last Index", c.myLast);
		// The run finishes inside RunEntryPoint, and IsRunning is false afterwards.
		EXPECT_EQ(RunAndCapture(graph.myMaker.myGraph, "StartEvent"), "");
		EXPECT_EQ(graph.myBody.myValues, c.myBody);
		EXPECT_EQ(graph.myCompleted.myValues, std::vector<int>{ c.myIndexAfter });
		EXPECT_EQ(graph.myFor.GetPin("Index").GetValue().Get<int>(), c.myIndexAfter);
		EXPECT_FALSE(graph.myMaker.myGraph.IsRunning());
	}
}

TEST_F(FlowControlTests, ForRunsAgainFromFirstIndexAndWithoutABodyEdge)
{
	ForGraph graph(false);
	graph.myFor.SetPinValue("First Index", 1);
	graph.myFor.SetPinValue("Last Index", 4);
	// With no body edge the loop still counts 1..4 and reaches Completed with Index 4.
	EXPECT_EQ(RunAndCapture(graph.myMaker.myGraph, "StartEvent"), "");
	EXPECT_EQ(graph.myCompleted.myValues, std::vector<int>{ 4 });

	// A second activation starts over at First Index.
	graph.myMaker.Link(graph.myFor, "Loop Body", graph.myBody, "Input");
	graph.myFor.SetPinValue("Last Index", 2);
	// The second run restarts at First Index 1 rather than continuing from 4. The recorders keep
	// their earlier logs, so Completed now shows 4 and then 2.
	EXPECT_EQ(RunAndCapture(graph.myMaker.myGraph, "StartEvent"), "");
	EXPECT_EQ(graph.myBody.myValues, (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(graph.myCompleted.myValues, (std::vector<int>{ 4, 2 }));
}

TEST_F(FlowControlTests, ForReadsLastIndexAgainOnEveryIteration)
{
	ForGraph graph;
	auto& last = graph.myMaker.Add<TestIntFeed>();
	// The feed is read once per bound check. Trace: 5 lets Index 0 run, 1 lets Index 1 run, and
	// the next 1 ends the loop, giving three reads. Completed sees 1.
	last.myValues = { 5, 1, 1 };
	graph.myMaker.Link(last, "Value", graph.myFor, "Last Index");
	EXPECT_EQ(RunAndCapture(graph.myMaker.myGraph, "StartEvent"), "");
	EXPECT_EQ(graph.myBody.myValues, (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(graph.myCompleted.myValues, std::vector<int>{ 1 });
	EXPECT_EQ(last.myNext, 3u);

	// A bound that cannot be read ends the run; "Index" keeps its last value.
	last.myValues = { 9 };
	last.myNext = 0;
	graph.myFor.SetPinValue("First Index", 4);
	// The feed's failure is printed first, then For's own error. The body has already logged 4
	// (appended to the earlier 0 and 1) before the second read of Last Index fails.
	EXPECT_EQ(RunAndCapture(graph.myMaker.myGraph, "StartEvent"), "ERROR: feed used up\nERROR: Failed to read input data!\n");
	EXPECT_EQ(graph.myBody.myValues, (std::vector<int>{ 0, 1, 4 }));
	EXPECT_EQ(graph.myFor.GetPin("Index").GetValue().Get<int>(), 4);
	EXPECT_EQ(graph.myFor.GetErrorText(), "Failed to read input data!");
}

TEST_F(FlowControlTests, ForFailsWhenFirstIndexCannotBeRead)
{
	ForGraph graph;
	auto& first = graph.myMaker.Add<TestIntFeed>();
	graph.myMaker.Link(first, "Value", graph.myFor, "First Index");
	// The preset 77 shows that a failed First Index read ends the run before Index is written.
	graph.myFor.SetPinValue("Index", 77);
	EXPECT_EQ(RunAndCapture(graph.myMaker.myGraph, "StartEvent"), "ERROR: feed used up\nERROR: Failed to read input data!\n");
	EXPECT_TRUE(graph.myBody.myValues.empty());
	EXPECT_TRUE(graph.myCompleted.myValues.empty());
	EXPECT_EQ(graph.myFor.GetPin("Index").GetValue().Get<int>(), 77);
}

TEST_F(FlowControlTests, BranchLeavesThroughTrueOrFalse)
{
	for (const bool condition : { true, false })
	{
		SCOPED_TRACE(condition);
		GraphMaker maker;
		auto& start = maker.Add<TestStartEvent>();
		auto& branch = maker.Add<SGNode_FlowBranch>();
		auto& onTrue = maker.Add<TestCounter>();
		auto& onFalse = maker.Add<TestCounter>();
		maker.Link(start, "Output", branch, "Input");
		maker.Link(branch, "True", onTrue, "Input");
		maker.Link(branch, "False", onFalse, "Input");
		branch.SetPinValue("Condition", condition);
		EXPECT_EQ(RunAndCapture(maker.myGraph, "StartEvent"), "");
		EXPECT_EQ(onTrue.myRuns.load(), condition ? 1 : 0);
		EXPECT_EQ(onFalse.myRuns.load(), condition ? 0 : 1);
	}
}

TEST_F(FlowControlTests, BranchAndWhileFailWhenTheConditionCannotBeRead)
{
	for (const bool useWhile : { false, true })
	{
		SCOPED_TRACE(useWhile ? "While" : "Branch");
		GraphMaker maker;
		auto& start = maker.Add<TestStartEvent>();
		// The static_cast gives both branches of the conditional the same type, ScriptGraphNode&.
		ScriptGraphNode& node = useWhile ? static_cast<ScriptGraphNode&>(maker.Add<SGNode_FlowWhile>()) : maker.Add<SGNode_FlowBranch>();
		auto& feed = maker.Add<TestBoolFeed>();
		auto& after = maker.Add<TestCounter>();
		maker.Link(start, "Output", node, "Input");
		maker.Link(feed, "Value", node, "Condition");
		// The counter sits on the exit a false condition would take. Its zero run count shows a
		// read failure does not fall through to that exit.
		maker.Link(node, useWhile ? "Completed" : "False", after, "Input");
		EXPECT_EQ(RunAndCapture(maker.myGraph, "StartEvent"), "ERROR: feed used up\nERROR: Failed to read input data!\n");
		EXPECT_EQ(after.myRuns.load(), 0);
	}
}

TEST_F(FlowControlTests, WhileRunsItsBodyUntilTheConditionTurnsFalse)
{
	struct Case
	{
		std::vector<bool> myConditions;
		int myBodyRuns;
	};
	const std::vector<Case> cases{
		{ { false }, 0 },
		{ { true, false }, 1 },
		{ { true, true, true, false }, 3 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myBodyRuns);
		GraphMaker maker;
		auto& start = maker.Add<TestStartEvent>();
		auto& loop = maker.Add<SGNode_FlowWhile>();
		auto& feed = maker.Add<TestBoolFeed>();
		auto& body = maker.Add<TestCounter>();
		auto& completed = maker.Add<TestCounter>();
		feed.myValues = c.myConditions;
		maker.Link(start, "Output", loop, "Input");
		maker.Link(feed, "Value", loop, "Condition");
		maker.Link(loop, "Loop Body", body, "Input");
		maker.Link(loop, "Completed", completed, "Input");
		EXPECT_EQ(RunAndCapture(maker.myGraph, "StartEvent"), "");
		EXPECT_EQ(body.myRuns.load(), c.myBodyRuns);
		EXPECT_EQ(completed.myRuns.load(), 1);
		// The condition is read before every body run and once more for the final false, so the
		// feed is drained exactly. For example, true,true,true,false gives three body runs and
		// four reads.
		EXPECT_EQ(feed.myNext, c.myConditions.size());
	}
}

TEST_F(FlowControlTests, NestedLoopsAndBranchesRunInSequence)
{
	// For 0..3 -> Branch on a feed -> even/odd recorders; after the loop a
	// While runs twice more.
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& loop = maker.Add<SGNode_FlowFor>();
	auto& branch = maker.Add<SGNode_FlowBranch>();
	auto& pattern = maker.Add<TestBoolFeed>();
	auto& yes = maker.Add<TestIntRecorder>();
	auto& no = maker.Add<TestIntRecorder>();
	auto& then = maker.Add<SGNode_FlowWhile>();
	auto& condition = maker.Add<TestBoolFeed>();
	auto& body = maker.Add<TestIntRecorder>();
	// Each pattern value is read once per iteration, so indices 0 and 3 take True and indices 1
	// and 2 take False.
	pattern.myValues = { true, false, false, true };
	condition.myValues = { true, true, false };
	loop.SetPinValue("Last Index", 3);
	maker.Link(start, "Output", loop, "Input");
	maker.Link(loop, "Loop Body", branch, "Input");
	maker.Link(pattern, "Value", branch, "Condition");
	maker.Link(branch, "True", yes, "Input");
	maker.Link(branch, "False", no, "Input");
	maker.Link(loop, "Index", yes, "Value");
	maker.Link(loop, "Index", no, "Value");
	maker.Link(loop, "Completed", then, "Input");
	maker.Link(condition, "Value", then, "Condition");
	maker.Link(then, "Loop Body", body, "Input");
	// The While body records For's Index, which stays at 3 after the loop. Its two runs therefore
	// both log 3.
	maker.Link(loop, "Index", body, "Value");
	EXPECT_EQ(RunAndCapture(maker.myGraph, "StartEvent"), "");
	EXPECT_EQ(yes.myValues, (std::vector<int>{ 0, 3 }));
	EXPECT_EQ(no.myValues, (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(body.myValues, (std::vector<int>{ 3, 3 }));
}

TEST_F(FlowControlTests, CancelHandleWithdrawsALatentHandleOnce)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& latent = maker.Add<TestLatent>();
	auto& resumed = maker.Add<TestCounter>();
	auto& cancelEvent = maker.AddCustomEvent("Cancel");
	auto& cancel = maker.Add<SGNode_FlowCancelHandle>();
	auto& cancelled = maker.Add<TestCounter>();
	maker.Link(start, "Output", latent, "Input");
	maker.Link(latent, "Output", resumed, "Input");
	maker.Link(cancelEvent, "Output", cancel, "Input");
	// The cancel node reads the handle from the latent node's "Handle" output, and the Cancel
	// custom event triggers it separately from StartEvent.
	maker.Link(latent, "Handle", cancel, "Handle");
	maker.Link(cancel, "Output", cancelled, "Input");
	ScriptGraph& graph = maker.myGraph;

	EXPECT_EQ(RunAndCapture(graph, "StartEvent"), "");
	const std::uint32_t handle = latent.GetLatentHandle().myId;
	// A non-zero id is required here because the next test relies on 0 being refused as a handle.
	ASSERT_NE(handle, 0u);
	EXPECT_EQ(RunAndCapture(graph, "Cancel"), "");
	EXPECT_EQ(cancelled.myRuns.load(), 1);
	// Once the handle has been withdrawn, resuming it no longer reaches the node linked after the
	// latent node.
	graph.ResumeLatent(handle, nullptr);
	EXPECT_EQ(resumed.myRuns.load(), 0);

	// The handle is gone now.
	EXPECT_EQ(RunAndCapture(graph, "Cancel"), "ERROR: Failed to unregister latent handle!\n");
	// A failed unregister does not leave through "Output", so the counter stays at 1.
	EXPECT_EQ(cancelled.myRuns.load(), 1);
}

TEST_F(FlowControlTests, CancelHandleRefusesHandleZeroAndLeavesOtherHandlesFiled)
{
	GraphMaker maker;
	auto& start = maker.Add<TestStartEvent>();
	auto& latent = maker.Add<TestLatent>();
	auto& resumed = maker.Add<TestCounter>();
	auto& cancelEvent = maker.AddCustomEvent("Cancel");
	auto& cancel = maker.Add<SGNode_FlowCancelHandle>();
	maker.Link(start, "Output", latent, "Input");
	maker.Link(latent, "Output", resumed, "Input");
	maker.Link(cancelEvent, "Output", cancel, "Input");
	ScriptGraph& graph = maker.myGraph;

	EXPECT_EQ(RunAndCapture(graph, "StartEvent"), "");
	const std::uint32_t handle = latent.GetLatentHandle().myId;
	ASSERT_NE(handle, 0u);
	// The unlinked "Handle" input holds 0.
	EXPECT_EQ(RunAndCapture(graph, "Cancel"), "ERROR: Failed to unregister latent handle!\n");
	EXPECT_EQ(cancel.GetErrorText(), "Failed to unregister latent handle!");
	graph.ResumeLatent(handle, nullptr);
	// The refused cancel leaves the real handle registered, so resuming it still runs the node
	// after the latent one.
	EXPECT_EQ(resumed.myRuns.load(), 1);
}

TEST_F(FlowControlTests, GraphDocumentsNameTheNodesByTheirRegisteredNames)
{
	// Test Event -> For 1..3 -> Branch (true) -> Print "tick"; Completed ->
	// Print "done".
	using Json = nlohmann::json;
	const auto node = [](int aId, const char* aType, Json aPins) {
		return Json{ { "id", aId }, { "type", aType }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", std::move(aPins) } };
	};
	// Pin values are stored as the raw bytes of the value: four bytes for each int bound, one for
	// Condition, and the characters of each string.
	const auto pin = [](const char* aName, Json aBytes) { return Json{ { "name", aName }, { "dynamic", false }, { "value", std::move(aBytes) } }; };
	const auto edge = [](const char* aFromPin, int aFromNode, const char* aToPin, int aToNode) {
		return Json{ { "fromPin", aFromPin }, { "fromNode", aFromNode }, { "toPin", aToPin }, { "toNode", aToNode } };
	};
	const Json document{
		{ "nodes",
			{ node(1, "TestEventNode", Json::array()), node(2, "FlowFor", { pin("First Index", { 1, 0, 0, 0 }), pin("Last Index", { 3, 0, 0, 0 }) }),
				node(3, "FlowBranch", { pin("Condition", { 1 }) }), node(4, "PrintString", { pin("String", { 't', 'i', 'c', 'k' }) }),
				node(5, "PrintString", { pin("String", { 'd', 'o', 'n', 'e' }) }), node(6, "FlowWhile", Json::array()),
				node(7, "FlowDelay", Json::array()), node(8, "FlowCancelHandle", Json::array()) } },
		{ "edges",
			{ edge("Output", 1, "Input", 2), edge("Loop Body", 2, "Input", 3), edge("True", 3, "Input", 4), edge("Completed", 2, "Input", 5) } },
	};
	ScriptGraph graph;
	auto data = std::make_shared<GraphData>();
	// The graph is loaded from the BSON encoding of the JSON document, not from the JSON itself.
	data->GetBytes() = ToBson(document);
	ASSERT_TRUE(ScriptGraphBuilder(&graph).Load(data));
	EXPECT_EQ(graph.GetNodes().size(), 8u);
	// The loop runs 1..3 inclusive with the branch always true, which prints "tick" three times,
	// and the Completed edge then prints "done".
	EXPECT_EQ(RunAndCapture(graph, "TestEvent"), "tick\ntick\ntick\ndone\n");
}
