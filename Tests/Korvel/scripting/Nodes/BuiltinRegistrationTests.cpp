/*
 * Checks the built-in node library as the global script graph registry holds it. The thirteen
 * value types and sixty-one node names must sit in one fixed, contiguous run, and each node entry
 * must be findable by name, belong to the default schema and carry a prototype. It also checks
 * that the custom event class has two distinct entries and that library nodes built from their
 * registered type info work inside a running graph. Each node's title, menu name, category, kind
 * and full pin layout are matched against a table, with the layout compared as one text built by
 * DescribePins, so any pin change shows up as a string difference.
 */
#include "NodeTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
	// Registered value type names in registry order; the test expects them to end exactly where
	// the node run begins.
	const std::vector<std::string> ourTypeNames = { "Float", "Integer", "Boolean", "String", "Vector2f", "Vector2I", "Vector3f",
		"Vector3i", "Vector4f", "Vector4i", "Timer", "ListVector3f", "ListString" };

	// Every built-in node name in the exact order the registry holds them. Changing the
	// registration order or adding a node means editing this list and the count checked below.
	const std::vector<std::string> ourNodeNames = { "CustomEventNode", "TestEventNode", "PrintString", "CastsToString",
		"CastsToInteger", "CastsToFloat", "CastsMakeVectorF", "CastsBreakVectorF", "CastsDegToRad", "CastsRadToDeg",
		"TimerStartTimer", "TimerStopTimer", "TimerResetTimer", "TimerRestartTimer", "TimerGetTimerTime", "TimerSetTimerTime",
		"TimerIsTimerActive", "ListInsertAt", "ListInsertLast", "ListRemoveLast", "ListRemoveAt", "ListValueAt", "ListCount",
		"ListLastIndex", "BooleanAND", "BooleanOR", "BooleanXOR", "BooleanNAND", "BooleanNOR", "BooleanXNOR", "BooleanNOT",
		"FlowBranch", "FlowCancelHandle", "FlowDelay", "FlowFor", "FlowWhile", "MathComparisonsLess", "MathComparisonsMore",
		"MathComparisonsEqual", "MathComparisonsLessOrEqual", "MathComparisonsMoreOrEqual", "MathComparisonsNotEqual", "MathPI",
		"MathAdd", "MathSubtract", "MathMultiply", "MathDivide", "MathPow", "MathSquare", "MathCube", "MathLerp", "MathMin",
		"MathMax", "MathAbs", "MathCos", "MathSin", "MathAtan2", "MathCosD", "MathSinD", "MathAtan2D", "MathDirectionToEuler" };

	// Linear search by pointer identity rather than by name, so it finds the very entry that
	// FindTypeByName returned. A null or unknown pointer yields GetEntryCount(), one past the end,
	// which makes the caller's bounds asserts fail instead of indexing out of range.
	std::size_t IndexOf(const ScriptGraphTypeEntry* aEntry)
	{
		const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
		for (std::size_t i = 0; i < registry.GetEntryCount(); ++i)
		{
			if (&registry.GetEntryAt(i) == aEntry)
				return i;
		}
		return registry.GetEntryCount();
	}
}

TEST_F(NodeLibraryTest, BuiltinsAreRegisteredInOrder)
{
	// Pins the list length, so an accidental edit of the list itself is caught separately from
	// registry changes.
	ASSERT_EQ(ourNodeNames.size(), 61u);
	const std::vector<std::string>& expected = ourNodeNames;

	const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	// The run of built-ins is located by its first name. The two asserts check that the thirteen
	// types fit before it and all sixty-one nodes fit from it onward, which keeps the index
	// arithmetic below inside the registry. With first at 20, for example, the types sit at 7 to
	// 19 and the nodes at 20 to 80.
	const std::size_t first = IndexOf(registry.FindTypeByName("CustomEventNode"));
	ASSERT_GE(first, ourTypeNames.size());
	ASSERT_LE(first + expected.size(), registry.GetEntryCount());
	// The thirteen types come straight before the nodes.
	for (std::size_t i = 0; i < ourTypeNames.size(); ++i)
		EXPECT_EQ(registry.GetEntryAt(first - ourTypeNames.size() + i).myName, ourTypeNames[i]);
	// Node types the default schema accepts, keyed by type_index; each built-in must appear there
	// exactly once.
	const auto& schemaTypes = registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema));
	for (std::size_t i = 0; i < expected.size(); ++i)
	{
		const ScriptGraphTypeEntry& entry = registry.GetEntryAt(first + i);
		EXPECT_EQ(entry.myName, expected[i]) << "position " << i;
		// Registered names drop the class prefix, so SGNode_BooleanAND registers as BooleanAND.
		EXPECT_FALSE(entry.myName.starts_with("SGNode_"));
		// Lookup by name must return this entry itself, not another entry carrying the same name.
		EXPECT_EQ(registry.FindTypeByName(entry.myName), &entry) << entry.myName;
		EXPECT_EQ(schemaTypes.count(std::type_index(*entry.myType)), 1u) << entry.myName;
		EXPECT_NE(entry.myPrototype, nullptr);
		// The raw image of a node entry is the whole node object.
		EXPECT_GE(entry.mySize, sizeof(ScriptGraphNode));
	}
	// The table ends with a Math node, so a following entry whose name also starts with Math would
	// mean a built-in was registered past the list. rfind with position 0 returns 0 only when the
	// name has that prefix. The check is skipped when the run ends the registry.
	const std::size_t after = first + expected.size();
	if (after < registry.GetEntryCount())
	{
		EXPECT_NE(registry.GetEntryAt(after).myName.rfind("Math", 0), 0u) << "no built-in after the table's end";
	}
}

// The custom event class has two entries. Lookup by typeid returns the internal one, while the
// library entry CustomEventNode shares the same C++ type but has its own prototype.
TEST_F(NodeLibraryTest, CustomEventIsRegisteredTwice)
{
	const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	const ScriptGraphTypeEntry* internal = registry.FindTypeByName("INTERNAL_CustomEvent");
	const ScriptGraphTypeEntry* builtin = registry.FindTypeByName("CustomEventNode");
	ASSERT_NE(internal, nullptr);
	ASSERT_NE(builtin, nullptr);
	EXPECT_NE(internal, builtin);
	EXPECT_EQ(&registry.GetTypeEntry(typeid(ScriptGraphCustomEvent)), internal);
	EXPECT_EQ(*builtin->myType, typeid(ScriptGraphCustomEvent));
	EXPECT_NE(builtin->myPrototype, internal->myPrototype);

	// The factory builds the event with its exec output and an empty name.
	NodePtr custom = Create("CustomEventNode");
	ASSERT_TRUE(custom);
	EXPECT_TRUE(custom->HasPin("Output"));
	EXPECT_EQ(custom->GetTitle(), "");
}

// Builds Add and To String through the graph builder from the registry's type info alone, as a
// loader working from stored names would, then runs them inside a real graph.
TEST_F(NodeLibraryTest, BuiltinsLoadByNameFromADocument)
{
	// A graph file names library nodes by their registered names: Start ->
	// Print(To String(Add(2, 3))).
	GraphMaker maker;
	const ScriptGraphTypeEntry* add = GetScriptGraphRegistry().FindTypeByName("MathAdd");
	const ScriptGraphTypeEntry* toString = GetScriptGraphRegistry().FindTypeByName("CastsToString");
	ASSERT_NE(add, nullptr);
	ASSERT_NE(toString, nullptr);
	// CreateNode takes the C++ type and returns an untyped pointer, so the result is cast to the
	// node base class; the null checks below catch a type the builder cannot build.
	auto* addNode = static_cast<ScriptGraphNode*>(maker.myBuilder.CreateNode(*add->myType));
	auto* textNode = static_cast<ScriptGraphNode*>(maker.myBuilder.CreateNode(*toString->myType));
	ASSERT_NE(addNode, nullptr);
	ASSERT_NE(textNode, nullptr);
	auto& start = maker.AddCustomEvent("Go");
	auto& print = maker.Add<SGNode_PrintString>();
	auto& two = maker.Add<TestConstFloat>();
	two.SetPinValue("Value", 2.0f);
	// Both Add inputs read the same constant, so the sum is 2 + 2 = 4. To String renders the float
	// 4 as the text 4 with no decimals, and the captured output ends in a newline.
	ASSERT_TRUE(maker.Link(two, "Value", *addNode, "A"));
	ASSERT_TRUE(maker.Link(two, "Value", *addNode, "B"));
	ASSERT_TRUE(maker.Link(*addNode, "Result", *textNode, "A"));
	ASSERT_TRUE(maker.Link(*textNode, "Result", print, "String"));
	ASSERT_TRUE(maker.Link(start, "Output", print, "Input"));
	testing::internal::CaptureStdout();
	// Runs the entry point of the custom event named Go. The exec link passes control into Print,
	// which pulls its String input and, through it, the pure To String and Add nodes.
	EXPECT_TRUE(maker.myGraph.RunEntryPoint("Go", nullptr));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "4\n");
}

namespace
{
	// One expected node signature; myPins is compared as a whole against the output of
	// DescribePins.
	struct Signature
	{
		const char* myName;
		const char* myTitle;
		const char* myCategory;
		// Pins in the order the constructor adds them: direction, name, exec
		// or the registered type, "*N" for a wildcard allowing N types, and
		// "shown" for the display flag.
		const char* myPins;
	};

	// Expected signatures for the cast, list, boolean, comparison and math nodes. For a wildcard
	// pin the printed type is the pin's current type, Null on a fresh node, and the number after
	// the star is how many types the pin allows.
	const Signature ourSignatures[] = {
		{ "CastsToString", "To String", "Casts", "in A Null *9 shown; out Result String shown" },
		{ "CastsToInteger", "To Integer", "Casts", "in A Null *2 shown; out Result Integer shown" },
		{ "CastsToFloat", "To Float", "Casts", "in A Null *2 shown; out Result Float shown" },
		{ "CastsMakeVectorF", "Make Float Vector", "Casts", "in X Float; in Y Float; in Z Float; in W Float; out Vector Null *3" },
		{ "CastsBreakVectorF", "Break Float Vector", "Casts", "in Vector Null *3; out X Float; out Y Float; out Z Float; out W Float" },
		{ "CastsDegToRad", "Deg To Rad", "Casts", "in Deg Float; out Rad Float" },
		{ "CastsRadToDeg", "Rad To Deg", "Casts", "in Rad Float; out Deg Float" },
		{ "ListInsertAt", "Insert At", "List", "in Input exec; in List Null *2; in Value Null *2; in At Integer; out Output exec; out Result Null *2" },
		{ "ListInsertLast", "Insert Last", "List", "in Input exec; in List Null *2; in Value Null *2; out Output exec; out Result Null *2" },
		{ "ListRemoveLast", "Remove Last", "List", "in Input exec; in List Null *2; out Output exec; out Result Null *2" },
		{ "ListRemoveAt", "Remove At", "List", "in Input exec; in List Null *2; in At Integer; out Output exec; out Result Null *2" },
		{ "ListValueAt", "Value At", "List", "in Input exec; in List Null *2; in At Integer; out Output exec; out Value Null *2" },
		{ "ListCount", "Count", "List", "in List Null *2; out Count Integer" },
		{ "ListLastIndex", "Last Index", "List", "in List Null *2; out Last Index Integer" },
		{ "BooleanAND", "AND", "Boolean Algebra", "in A Boolean shown; in B Boolean shown; out Result Boolean shown" },
		{ "BooleanOR", "OR", "Boolean Algebra", "in A Boolean shown; in B Boolean shown; out Result Boolean shown" },
		{ "BooleanXOR", "XOR", "Boolean Algebra", "in A Boolean shown; in B Boolean shown; out Result Boolean shown" },
		{ "BooleanNAND", "NAND", "Boolean Algebra", "in A Boolean shown; in B Boolean shown; out Result Boolean shown" },
		{ "BooleanNOR", "NOR", "Boolean Algebra", "in A Boolean shown; in B Boolean shown; out Result Boolean shown" },
		{ "BooleanXNOR", "XNOR", "Boolean Algebra", "in A Boolean shown; in B Boolean shown; out Result Boolean shown" },
		{ "BooleanNOT", "NOT", "Boolean Algebra", "in A Boolean shown; out Result Boolean shown" },
		{ "MathComparisonsLess", "Less", "Math Comparisons", "in A Null *2 shown; in B Null *2 shown; out Result Boolean shown" },
		{ "MathComparisonsMore", "More", "Math Comparisons", "in A Null *2 shown; in B Null *2 shown; out Result Boolean shown" },
		{ "MathComparisonsEqual", "Equal", "Math Comparisons", "in A Null *3 shown; in B Null *3 shown; out Result Boolean shown" },
		{ "MathComparisonsLessOrEqual", "LessOrEqual", "Math Comparisons", "in A Null *2 shown; in B Null *2 shown; out Result Boolean shown" },
		{ "MathComparisonsMoreOrEqual", "MoreOrEqual", "Math Comparisons", "in A Null *2 shown; in B Null *2 shown; out Result Boolean shown" },
		{ "MathComparisonsNotEqual", "NotEqual", "Math Comparisons", "in A Null *2 shown; in B Null *2 shown; out Result Boolean shown" },
		{ "MathPI", "PI", "Math", "out Result Float shown" },
		{ "MathAdd", "Add", "Math", "in A Null *9 shown; in B Null *9 shown; out Result Null *9 shown" },
		{ "MathSubtract", "Subtract", "Math", "in A Null *8 shown; in B Null *8 shown; out Result Null *8 shown" },
		{ "MathMultiply", "Multiply", "Math", "in A Null *8 shown; in B Null *8 shown; out Result Null *8 shown" },
		{ "MathDivide", "Divide", "Math", "in A Null *8 shown; in B Null *8 shown; out Result Null *8 shown" },
		{ "MathPow", "Pow", "Math", "in Base Null *2; in Exponent Null *2; out Result Null *2 shown" },
		{ "MathSquare", "Square", "Math", "in A Null *2 shown; out Result Null *2 shown" },
		{ "MathCube", "Cube", "Math", "in A Null *2 shown; out Result Null *2 shown" },
		{ "MathLerp", "Lerp", "Math", "in Start Null *4; in End Null *4; in T Float; out Result Null *4 shown" },
		{ "MathMin", "Min", "Math", "in A Null *2 shown; in B Null *2 shown; out Result Null *2 shown" },
		{ "MathMax", "Max", "Math", "in A Null *2 shown; in B Null *2 shown; out Result Null *2 shown" },
		{ "MathAbs", "Abs", "Math", "in A Null *2 shown; out Result Null *2 shown" },
		{ "MathCos", "Cos", "Math", "in Angle Float shown; out Result Float shown" },
		{ "MathSin", "Sin", "Math", "in Angle Float shown; out Result Float shown" },
		{ "MathAtan2", "Atan2", "Math", "in A Float shown; in B Float shown; out Result Float shown" },
		{ "MathCosD", "CosD", "Math", "in Angle Float shown; out Result Float shown" },
		{ "MathSinD", "SinD", "Math", "in Angle Float shown; out Result Float shown" },
		{ "MathAtan2D", "Atan2D", "Math", "in A Float shown; in B Float shown; out Result Float shown" },
		{ "MathDirectionToEuler", "Direction To Euler", "Math", "in Direction Vector3f; out Euler Vector3f" },
	};

	// Collects the node's pins and sorts them by id, so the order follows construction order
	// whatever order GetPins yields, then joins them with semicolons. A displayed Boolean input
	// named A becomes "in A Boolean shown", and an exec output becomes "out Output exec".
	std::string DescribePins(const ScriptGraphNode& aNode)
	{
		std::vector<const ScriptGraphPin*> pins;
		for (const auto& [id, pin] : aNode.GetPins())
			pins.push_back(&pin);
		std::sort(pins.begin(), pins.end(), [](const ScriptGraphPin* aA, const ScriptGraphPin* aB) { return aA->GetId() < aB->GetId(); });
		std::string text;
		for (const ScriptGraphPin* pin : pins)
		{
			if (!text.empty())
				text += "; ";
			text += pin->IsInput() ? "in " : "out ";
			text += pin->GetName();
			// Exec pins print "exec" in place of a type name, so their type is never read.
			text += pin->IsExec() ? std::string(" exec") : " " + pin->GetType()->myName;
			// Wildcards add the size of their allowed-type list, for example " *2" for a pin
			// allowing two types.
			if (pin->IsWildcard())
				text += " *" + std::to_string(pin->GetAllowedTypes().size());
			if (pin->IsDisplayed())
				text += " shown";
		}
		return text;
	}
}

// For each table row, the node must come from the name factory, use its title as its menu name
// too, be a Generic node and have exactly the listed pins in order.
TEST_F(NodeLibraryTest, LibraryNodeSignatures)
{
	for (const Signature& s : ourSignatures)
	{
		NodePtr node = Create(s.myName);
		ASSERT_TRUE(node) << s.myName;
		EXPECT_EQ(node->GetTitle(), s.myTitle) << s.myName;
		EXPECT_EQ(node->GetMenuName(), s.myTitle) << s.myName;
		EXPECT_EQ(node->GetCategory(), s.myCategory) << s.myName;
		EXPECT_EQ(node->GetNodeKind(), ScriptGraphNodeKind::Generic) << s.myName;
		EXPECT_EQ(DescribePins(*node), s.myPins) << s.myName;
	}
}
