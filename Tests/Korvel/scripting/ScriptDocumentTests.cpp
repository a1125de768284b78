/*
 * Loads script graphs from JSON documents encoded as BSON and checks what the builder makes of
 * them: nodes, pins, edges, variables, entry points and what each run prints to stdout. The
 * fixture's Load wraps the bytes in a GraphData and hands them to a fresh ScriptGraphBuilder over
 * the one shared graph. Each later Load therefore replaces what an earlier one built. The helpers
 * produce node, pin and edge objects in the document's shape, with string pin values written as
 * arrays of byte values. Later tests cover malformed input, loose number and boolean typing,
 * reloads with pending work, and the builder's link rules.
 */
#include "ScriptTestNodes.h"

#include <Korvel/scripting/GraphData.h>
#include <Korvel/scripting/SGNode_PrintString.h>
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using Json = nlohmann::json;

namespace
{
	struct DocumentTests : ::testing::Test
	{
		void SetUp() override { RegisterScriptTestNodes(); }

		// Returns the builder's verdict. Even when that is false the graph keeps whatever was
		// built, as LoadFailuresKeepWhatWasBuiltAndNoData shows.
		bool Load(const Json& aDocument)
		{
			auto data = std::make_shared<GraphData>();
			data->GetBytes() = ToBson(aDocument);
			return ScriptGraphBuilder(&myGraph).Load(data);
		}

		std::string Run(std::string_view aName)
		{
			// Stdout is captured around the run because nodes such as PrintString write there; the
			// captured text is what the run printed.
			CaptureStdout();
			myGraph.RunEntryPoint(aName, nullptr);
			return GetCapturedStdout();
		}

		// Answers the first node with a matching title, in the order of the graph's node map, or
		// null when none matches. The tests call it only for titles that a single node carries.
		ScriptGraphNode* NodeOfType(std::string_view aTitle)
		{
			for (auto& [id, node] : myGraph.GetNodes())
			{
				if (node->GetTitle() == aTitle)
					return node.get();
			}
			return nullptr;
		}

		ScriptGraph myGraph;
	};

	Json Node(int aId, const char* aType, Json aPins = Json::array())
	{
		// Every node gets position (1.5, -2) so that position loading can be checked. aPins
		// defaults to an empty array because a node with no "pins" key fails to load, although the
		// custom event nodes show that null is accepted.
		return { { "id", aId }, { "type", aType }, { "pos", { { "x", 1.5 }, { "y", -2 } } }, { "pins", std::move(aPins) } };
	}

	Json Pin(const char* aName, Json aValue = nullptr)
	{
		Json pin{ { "name", aName }, { "dynamic", false } };
		// A null aValue leaves "value" out, so the document carries no value for that pin.
		if (!aValue.is_null())
			pin["value"] = std::move(aValue);
		return pin;
	}

	Json Edge(const char* aFromPin, int aFromNode, const char* aToPin, int aToNode)
	{
		return { { "fromPin", aFromPin }, { "fromNode", aFromNode }, { "toPin", aToPin }, { "toNode", aToNode } };
	}

	Json TextBytes(std::string_view aText)
	{
		// Each char goes through unsigned char so that bytes above 127 become 128 to 255 rather
		// than negative numbers.
		Json bytes = Json::array();
		for (char c : aText)
			bytes.push_back(static_cast<unsigned char>(c));
		return bytes;
	}

	// Test Event -> Print String "abc", through a custom event too.
	Json PrintDocument()
	{
		// The second edge is written backwards, from "Input" to "Output". It still connects the
		// custom event to the second print, because the loader links edges by pin direction.
		return {
			{ "nodes", { Node(10, "TestEventNode"), Node(20, "PrintString", { Pin("String", TextBytes("abc")) }),
				Json{ { "id", 30 }, { "type", "CustomEventNode" }, { "evt", "OpenDoor" }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } },
				Node(40, "PrintString", { Pin("String", TextBytes("door")) }) } },
			{ "edges", { Edge("Output", 10, "Input", 20), Edge("Input", 40, "Output", 30) } },
		};
	}
}

TEST_F(DocumentTests, EmptyBytesGiveAnEmptyGraphAndEmptyFilesReadAsFailure)
{
	auto data = std::make_shared<GraphData>();
	// Empty bytes are not an error: the graph ends up empty and keeps the data as its source.
	EXPECT_TRUE(ScriptGraphBuilder(&myGraph).Load(data));
	EXPECT_TRUE(myGraph.GetNodes().empty());
	EXPECT_EQ(myGraph.GetSourceData(), data);

	const auto path = std::filesystem::temp_directory_path() / "korvel_empty_graph.script";
	std::ofstream(path).close();
	// An empty file and a missing file both make ReadFile return false.
	EXPECT_FALSE(GraphData().ReadFile(path));
	EXPECT_FALSE(GraphData().ReadFile(path.string() + ".missing"));
	{
		std::ofstream file(path, std::ios::binary);
		const auto bytes = ToBson(PrintDocument());
		file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	}
	GraphData fromFile;
	// A file holding an encoded document reads back byte for byte.
	EXPECT_TRUE(fromFile.ReadFile(path));
	EXPECT_EQ(fromFile.GetBytes(), ToBson(PrintDocument()));
	std::filesystem::remove(path);
}

TEST_F(DocumentTests, LoadedGraphRunsItsEventsAndCustomEvents)
{
	ASSERT_TRUE(Load(PrintDocument()));
	EXPECT_EQ(myGraph.GetNodes().size(), 4u);
	EXPECT_EQ(Run("TestEvent"), "abc\n");
	EXPECT_TRUE(myGraph.HasEntryPoint("OpenDoor"));
	EXPECT_EQ(Run("OpenDoor"), "door\n");
	EXPECT_EQ(NodeOfType("Test Event")->GetPositionX(), 1.5f);
	EXPECT_EQ(NodeOfType("Test Event")->GetPositionY(), -2.0f);
	// Loading again leaves only the second document.
	ASSERT_TRUE(Load({ { "nodes", { Node(1, "TestEventNode") } } }));
	EXPECT_EQ(myGraph.GetNodes().size(), 1u);
	// The custom event's entry point goes away with its node, and the pin index holds only the new
	// node's single pin.
	EXPECT_FALSE(myGraph.HasEntryPoint("OpenDoor"));
	EXPECT_EQ(myGraph.GetPins().size(), 1u);
}

TEST_F(DocumentTests, VariablesAndVariableNodes)
{
	// Two variables share the name Score. Node 3's x position is the boolean true, and node 4
	// reads a variable that does not exist, yet the document still loads.
	const Json document{
		{ "variables", { { { "name", "Score" }, { "type", "Float" }, { "value", { 0, 0, 0xC0, 0x3F } } },
			{ { "name", "Score" }, { "type", "Integer" }, { "value", { 0, 0, 0x20, 0x40 } } } } },
		{ "nodes", { Node(1, "TestEventNode"), Node(2, "TestRecorder"),
			Json{ { "id", 3 }, { "type", "INTERNAL_GenericGetVariable" }, { "var", "Score" }, { "pos", { { "x", true }, { "y", 0 } } }, { "pins", nullptr } },
			Json{ { "id", 4 }, { "type", "INTERNAL_GenericGetVariable" }, { "var", "Nothing" }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } } } },
		{ "edges", { Edge("Output", 1, "Input", 2), Edge("Get Score", 3, "Value", 2) } },
	};
	ASSERT_TRUE(Load(document));
	ScriptGraphVariable* score = myGraph.FindVariable("Score");
	ASSERT_NE(score, nullptr);
	// The second entry of the same name decodes into the first, as a float.
	EXPECT_EQ(score->GetDefaultValue().Get<float>(), 2.5f);
	EXPECT_EQ(score->GetValue().Get<float>(), 2.5f);
	// The recorder prints nothing; it keeps what arrives on "Value", here the variable's 2.5
	// through the Get Score edge.
	EXPECT_EQ(Run("TestEvent"), "");
	auto* recorder = static_cast<TestRecorder*>(NodeOfType("Recorder"));
	EXPECT_EQ(recorder->myValues, (std::vector<float>{ 2.5f }));
	EXPECT_EQ(myGraph.GetVariables().size(), 1u);

	const Json variablesOnly{ { "variables", { { { "name", "Flag" }, { "type", "Boolean" }, { "value", { 1 } } } } } };
	// A document with only variables is valid and yields a graph with no nodes.
	ASSERT_TRUE(Load(variablesOnly));
	EXPECT_TRUE(myGraph.GetNodes().empty());
	EXPECT_TRUE(myGraph.FindVariable("Flag")->GetValue().Get<bool>());
}

TEST_F(DocumentTests, PinObjectsAreMatchedByNameWildcardsRetypeAndDynamicPinsAreChecked)
{
	// A wildcard pin names its type in "datatype". With an unknown name the pin stays untyped and
	// holds nullptr.
	Json wildcard = Pin("A", { 0, 0, 0x80, 0x3F });
	wildcard["wildCard"] = true;
	wildcard["datatype"] = "Float";
	Json unknownWildcard = Pin("B", { 1, 2 });
	unknownWildcard["wildCard"] = true;
	unknownWildcard["datatype"] = "NoSuchType";
	const Json dynamicData{ { "name", "Extra" }, { "dynamic", true }, { "type", 0 }, { "direction", 1 }, { "datatype", "Float" }, { "value", { 0, 0, 0x80, 0x3F } } };
	const Json unknownDynamic{ { "name", "Odd" }, { "dynamic", true }, { "type", 0 }, { "direction", 1 }, { "datatype", "Nope" } };
	const Json refusedDynamic{ { "name", "Out" }, { "dynamic", true }, { "type", 0 }, { "direction", 0 }, { "datatype", "Float" } };
	const Json refusedExec{ { "name", "Go" }, { "dynamic", true }, { "type", 1 }, { "direction", 1 } };
	// Four dynamic pin entries are offered, but only two become pins. A pin named "Missing" that
	// the node lacks is ignored rather than failing the load.
	const Json document{ { "nodes", {
		Node(1, "TestWildcardAdd", { wildcard, unknownWildcard, Pin("Missing", { 1, 2, 3, 4 }) }),
		Node(2, "TestDynamicInputs", { dynamicData, unknownDynamic, refusedDynamic, refusedExec, Pin("Fixed", { 0, 0, 0, 0x40 }) }) } } };
	ASSERT_TRUE(Load(document));

	ScriptGraphNode* wild = NodeOfType("Wild Add");
	ASSERT_NE(wild, nullptr);
	EXPECT_EQ(wild->GetPin("A").GetValue().Get<float>(), 1.0f);
	EXPECT_TRUE(wild->GetPin("B").GetValue().Holds<std::nullptr_t>());
	EXPECT_FALSE(wild->HasPin("Missing"));

	ScriptGraphNode* dynamic = NodeOfType("Dynamic");
	ASSERT_NE(dynamic, nullptr);
	EXPECT_EQ(dynamic->GetPin("Fixed").GetValue().Get<float>(), 2.0f);
	std::vector<const ScriptGraphPin*> added;
	for (const auto& [id, pin] : dynamic->GetPins())
	{
		if (pin.IsDynamic())
			added.push_back(&pin);
	}
	// Each added dynamic pin is renamed Pin_<id>, is an input and is registered in the graph's pin
	// index. It holds either the loaded float 1.0 or no value.
	ASSERT_EQ(added.size(), 2u);
	for (const ScriptGraphPin* pin : added)
	{
		EXPECT_EQ(pin->GetName(), "Pin_" + std::to_string(pin->GetId()));
		EXPECT_TRUE(pin->IsInput());
		EXPECT_EQ(myGraph.GetPins().at(pin->GetId()), pin);
		if (pin->GetValue().Holds<float>())
			EXPECT_EQ(pin->GetValue().Get<float>(), 1.0f);
		else
			EXPECT_TRUE(pin->GetValue().Holds<std::nullptr_t>());
	}
	// Every pin in the graph's index belongs to a node of the graph.
	std::size_t pinCount = 0;
	for (const auto& [id, node] : myGraph.GetNodes())
		pinCount += node->GetPins().size();
	EXPECT_EQ(myGraph.GetPins().size(), pinCount);
}

TEST_F(DocumentTests, EdgesLinkByDirectionAndSkipWhatTheyCannotFind)
{
	// Node ids may be negative or large. Only the first edge links, and it is written from input
	// to output. The other three name a missing node 77, a missing pin "Nope", or join an exec
	// output to the data pin "String".
	const Json document{
		{ "nodes", { Node(-5, "TestEventNode"), Node(1000, "PrintString", { Pin("String", TextBytes("x")) }) } },
		{ "edges", { Edge("Input", 1000, "Output", -5), Edge("Output", -5, "Input", 77), Edge("Nope", -5, "Input", 1000),
			Edge("Output", -5, "String", 1000) } },
	};
	ASSERT_TRUE(Load(document));
	EXPECT_EQ(myGraph.GetEdges().size(), 1u);
	EXPECT_EQ(Run("TestEvent"), "x\n");
}

TEST_F(DocumentTests, LoadFailuresKeepWhatWasBuiltAndNoData)
{
	const Json twoCustom{ { "nodes", {
		Json{ { "id", 1 }, { "type", "CustomEventNode" }, { "evt", "Same" }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } },
		Json{ { "id", 2 }, { "type", "CustomEventNode" }, { "evt", "Same" }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } } } } };
	// The load fails, yet its partial graph stays; only a successful load records the source data.
	EXPECT_FALSE(Load(twoCustom));
	EXPECT_EQ(myGraph.GetNodes().size(), 2u); // the second was created, then refused as an entry point
	EXPECT_TRUE(myGraph.HasEntryPoint("Same"));
	EXPECT_EQ(myGraph.GetSourceData(), nullptr);

	// A second node of an event class whose entry point exists cannot be created.
	EXPECT_FALSE(Load({ { "nodes", { Node(1, "TestEventNode"), Node(2, "TestEventNode") } } }));
	// Only the first TestEventNode exists, and the previous document's nodes are gone.
	EXPECT_EQ(myGraph.GetNodes().size(), 1u);

	const Json unnamedCustom{ { "nodes", {
		Json{ { "id", 1 }, { "type", "CustomEventNode" }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } } } } };
	// A custom event without "evt" still loads and registers its entry point under an empty name.
	EXPECT_TRUE(Load(unnamedCustom));
	EXPECT_TRUE(myGraph.HasEntryPoint(""));
}

TEST_F(DocumentTests, MalformedDocumentsFailQuietly)
{
	const Json good = PrintDocument();
	// Each case copies the good document and changes one thing, so a failure comes from that
	// change alone.
	auto with = [&](const std::function<void(Json&)>& aChange) {
		Json document = good;
		aChange(document);
		return ToBson(document);
	};
	std::vector<std::uint8_t> goodBytes = ToBson(good);
	// One extra byte after the document, or the last three bytes dropped, breaks the BSON framing.
	std::vector<std::uint8_t> trailing = goodBytes;
	trailing.push_back(0);
	std::vector<std::uint8_t> truncated(goodBytes.begin(), goodBytes.end() - 3);
	std::vector<std::uint8_t> deep;
	{
		Json nested = Json::object();
		// Two thousand nested objects exercise the decoder's depth handling, and the document must
		// be refused rather than loaded.
		for (int i = 0; i < 2000; ++i)
			nested = Json{ { "n", std::move(nested) } };
		deep = ToBson(Json{ { "nodes", Json::array() }, { "x", nested } });
	}
	std::vector<std::uint8_t> badSize = goodBytes;
	// A BSON document begins with its little-endian 32-bit total length. Changing that field's
	// lowest and highest bytes declares a size far beyond the buffer.
	badSize[0] = 0xFF;
	badSize[3] = 0x7F;

	const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases{
		{ "trailing byte", trailing },
		{ "truncated", truncated },
		{ "not bson", { 'h', 'e', 'l', 'l', 'o' } },
		{ "size field too large", badSize },
		{ "nested too deep", deep },
		{ "unregistered node type", with([](Json& d) { d["nodes"][0]["type"] = "NoSuchNode"; }) },
		{ "pin type named as node", with([](Json& d) { d["nodes"][0]["type"] = "Float"; }) },
		{ "nodes not an array", with([](Json& d) { d["nodes"] = "x"; }) },
		{ "node without id", with([](Json& d) { d["nodes"][1].erase("id"); }) },
		{ "id out of range", with([](Json& d) { d["nodes"][1]["id"] = 1e20; }) },
		{ "id a string", with([](Json& d) { d["nodes"][1]["id"] = "1"; }) },
		{ "node without pos", with([](Json& d) { d["nodes"][1].erase("pos"); }) },
		{ "pos without y", with([](Json& d) { d["nodes"][1]["pos"].erase("y"); }) },
		{ "node without pins", with([](Json& d) { d["nodes"][1].erase("pins"); }) },
		{ "pins an object", with([](Json& d) { d["nodes"][1]["pins"] = Json::object(); }) },
		{ "pin not an object", with([](Json& d) { d["nodes"][1]["pins"][0] = 5; }) },
		{ "pin dynamic a number", with([](Json& d) { d["nodes"][1]["pins"][0]["dynamic"] = 0; }) },
		{ "pin value a string", with([](Json& d) { d["nodes"][1]["pins"][0]["value"] = "abc"; }) },
		{ "pin value with text element", with([](Json& d) { d["nodes"][1]["pins"][0]["value"][1] = "b"; }) },
		{ "dynamic pin without direction", with([](Json& d) { d["nodes"][1]["pins"][0] = Json{ { "name", "D" }, { "dynamic", true }, { "type", 1 } }; }) },
		{ "wildcard without datatype", with([](Json& d) { d["nodes"][1]["pins"][0]["wildCard"] = true; }) },
		{ "evt a number", with([](Json& d) { d["nodes"][2]["evt"] = 3; }) },
		{ "edge without toNode", with([](Json& d) { d["edges"][0].erase("toNode"); }) },
		{ "edges an object", with([](Json& d) { d["edges"] = Json::object(); }) },
		{ "variable without value", with([](Json& d) { d["variables"] = Json::array({ Json{ { "name", "V" }, { "type", "Float" } } }); }) },
		{ "variable of unknown type", with([](Json& d) { d["variables"] = Json::array({ Json{ { "name", "V" }, { "type", "float" }, { "value", Json::array() } } }); }) },
	};
	// Every case must fail without printing anything and without recording source data. The same
	// graph is reused from case to case.
	for (const auto& [what, bytes] : cases)
	{
		auto data = std::make_shared<GraphData>();
		data->GetBytes() = bytes;
		CaptureStdout();
		const bool loaded = ScriptGraphBuilder(&myGraph).Load(data);
		EXPECT_EQ(GetCapturedStdout(), "") << what;
		EXPECT_FALSE(loaded) << what;
		EXPECT_EQ(myGraph.GetSourceData(), nullptr) << what;
	}
}

TEST_F(DocumentTests, NumbersAndBooleansStandInForEachOther)
{
	Json document = PrintDocument();
	document["nodes"][0]["id"] = 10.9; // truncated to 10
	// 97.2 is truncated to 97, 98 stays, and true counts as 1, so the string is 'a', 'b', 1. The
	// boolean false stands in for the x position.
	document["nodes"][1]["pins"][0]["value"] = { 97.2, 98, true };
	document["nodes"][1]["pos"]["x"] = false;
	ASSERT_TRUE(Load(document));
	EXPECT_EQ(Run("TestEvent"), std::string("ab\x01\n"));
}

TEST_F(DocumentTests, ReloadDropsFramesOfDeletedNodes)
{
	// A failed run leaves a queued custom event pending.
	const Json document{
		{ "nodes", { Node(1, "TestEventNode"), Node(2, "TestFireEvent", { Pin("Name", TextBytes("Later")) }), Node(3, "TestFailingPure"),
			Node(4, "TestRecorder"),
			Json{ { "id", 5 }, { "type", "CustomEventNode" }, { "evt", "Later" }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } } } },
		{ "edges", { Edge("Output", 1, "Input", 2), Edge("Output", 2, "Input", 4), Edge("Value", 3, "Value", 4) } },
	};
	ASSERT_TRUE(Load(document));
	// The failing pure node makes the recorder's read of "Value" fail, and the run prints that
	// error.
	const std::string failed = Run("TestEvent");
	EXPECT_NE(failed.find("ERROR: Failed to get 'Value' pin data! | Recorder"), std::string::npos);
	// The reload destroys the first graph's nodes. The next run printing exactly abc shows that
	// nothing left pending by the failed run was executed.
	ASSERT_TRUE(Load(PrintDocument()));
	EXPECT_EQ(Run("TestEvent"), "abc\n");
}

TEST_F(DocumentTests, LinkRules)
{
	GraphMaker maker;
	auto& event = maker.Add<TestStartEvent>();
	auto& first = maker.Add<TestRecorder>();
	auto& second = maker.Add<TestRecorder>();
	auto& add = maker.Add<TestAddFloat>();
	auto& loop = maker.Add<TestLoop>();
	auto& wild = maker.Add<TestWildcardAdd>();
	ScriptGraphBuilder& builder = maker.myBuilder;
	// Pin ids are what CanLink, Unlink and RemoveEdge take, rather than names.
	auto id = [](ScriptGraphNode& aNode, const char* aPin) { return aNode.GetPin(aPin).GetId(); };

	struct Case
	{
		const char* myWhat;
		std::uint32_t myA;
		std::uint32_t myB;
		bool myAllowed;
		const char* myMessage;
	};
	// CanLink writes a reason into message only for some refusals. "untouched" marks rows where
	// the string comes back unchanged, whether the link is allowed or not.
	const std::vector<Case> cases{
		{ "same pin", id(first, "Input"), id(first, "Input"), false, "untouched" },
		{ "two outputs", id(event, "Output"), id(first, "Output"), false, "Cannot link a pin to a pin of the same direction!" },
		{ "same node", id(first, "Output"), id(first, "Input"), false, "Cannot link a pin to another pin on the same node!" },
		{ "exec to data", id(event, "Output"), id(first, "Value"), false, "untouched" },
		{ "float to int", id(add, "Result"), id(loop, "Count"), false, "Float is not compatible with Integer." },
		{ "float to float", id(add, "Result"), id(first, "Value"), true, "untouched" },
		{ "int to wildcard", id(loop, "Index"), id(wild, "A"), true, "untouched" },
		{ "string to wildcard", id(event, "Label"), id(wild, "A"), false, "String is not compatible with Null." },
	};
	for (const Case& c : cases)
	{
		std::string message = "untouched";
		EXPECT_EQ(builder.CanLink(c.myA, c.myB, message), c.myAllowed) << c.myWhat;
		EXPECT_EQ(message, c.myMessage) << c.myWhat;
	}

	// Exec outputs and data inputs hold one edge; the others many.
	ASSERT_TRUE(maker.Link(event, "Output", first, "Input"));
	// Linking the exec output again replaces its edge, so first's "Input" loses the edge made just
	// above.
	ASSERT_TRUE(maker.Link(event, "Output", second, "Input"));
	EXPECT_EQ(event.GetPin("Output").GetEdges().size(), 1u);
	EXPECT_TRUE(first.GetPin("Input").GetEdges().empty());
	ASSERT_TRUE(maker.Link(first, "Output", second, "Input"));
	EXPECT_EQ(second.GetPin("Input").GetEdges().size(), 2u);
	ASSERT_TRUE(maker.Link(event, "Delta Time", first, "Value"));
	// A data input keeps only its latest source, so "Result" replaces "Delta Time" on first's
	// "Value".
	ASSERT_TRUE(maker.Link(add, "Result", first, "Value"));
	EXPECT_EQ(first.GetPin("Value").GetEdges().size(), 1u);
	EXPECT_TRUE(event.GetPin("Delta Time").GetEdges().empty());
	// Data outputs fan out, so "Result" now has two edges.
	ASSERT_TRUE(maker.Link(add, "Result", second, "Value"));
	EXPECT_EQ(add.GetPin("Result").GetEdges().size(), 2u);

	// A wildcard input takes the source's type and passes it to the node's
	// wildcard outputs that allow it.
	ASSERT_TRUE(maker.Link(event, "Delta Time", wild, "A"));
	EXPECT_TRUE(wild.GetPin("A").GetValue().Holds<float>());
	EXPECT_TRUE(wild.GetPin("Result").GetValue().Holds<float>());
	EXPECT_TRUE(wild.GetPin("B").GetValue().Holds<std::nullptr_t>());

	const std::size_t edges = maker.myGraph.GetEdges().size();
	// Unlinking a pin removes all of its edges, here the two from "Result". An unknown edge id
	// makes RemoveEdge return false.
	EXPECT_TRUE(builder.Unlink(add.GetPin("Result").GetId()));
	EXPECT_EQ(maker.myGraph.GetEdges().size(), edges - 2);
	EXPECT_FALSE(builder.RemoveEdge(0xFFFFFFF0u));
}
