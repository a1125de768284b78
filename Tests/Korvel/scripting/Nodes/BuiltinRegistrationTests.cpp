#include "NodeTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
	// Set to true by the change that registers the timer and flow-control
	// families in the built-in table.
	constexpr bool ourTimerAndFlowRegistered = true;

	const std::vector<std::string> ourTypeNames = { "Float", "Integer", "Boolean", "String", "Vector2f", "Vector2I", "Vector3f",
		"Vector3i", "Vector4f", "Vector4i", "Timer", "ListVector3f", "ListString" };

	const std::vector<std::string> ourNodeNames = { "CustomEventNode", "TestEventNode", "PrintString", "CastsToString",
		"CastsToInteger", "CastsToFloat", "CastsMakeVectorF", "CastsBreakVectorF", "CastsDegToRad", "CastsRadToDeg",
		"TimerStartTimer", "TimerStopTimer", "TimerResetTimer", "TimerRestartTimer", "TimerGetTimerTime", "TimerSetTimerTime",
		"TimerIsTimerActive", "ListInsertAt", "ListInsertLast", "ListRemoveLast", "ListRemoveAt", "ListValueAt", "ListCount",
		"ListLastIndex", "BooleanAND", "BooleanOR", "BooleanXOR", "BooleanNAND", "BooleanNOR", "BooleanXNOR", "BooleanNOT",
		"FlowBranch", "FlowCancelHandle", "FlowDelay", "FlowFor", "FlowWhile", "MathComparisonsLess", "MathComparisonsMore",
		"MathComparisonsEqual", "MathComparisonsLessOrEqual", "MathComparisonsMoreOrEqual", "MathComparisonsNotEqual", "MathPI",
		"MathAdd", "MathSubtract", "MathMultiply", "MathDivide", "MathPow", "MathSquare", "MathCube", "MathLerp", "MathMin",
		"MathMax", "MathAbs", "MathCos", "MathSin", "MathAtan2", "MathCosD", "MathSinD", "MathAtan2D", "MathDirectionToEuler" };

	bool IsTimerOrFlow(const std::string& aName)
	{
		return aName.starts_with("Timer") || aName.starts_with("Flow");
	}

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
	ASSERT_EQ(ourNodeNames.size(), 61u);
	std::vector<std::string> expected;
	for (const std::string& name : ourNodeNames)
	{
		if (ourTimerAndFlowRegistered || !IsTimerOrFlow(name))
			expected.push_back(name);
		else
			EXPECT_EQ(GetScriptGraphRegistry().FindTypeByName(name), nullptr) << name << " is registered: flip the flag above";
	}

	const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	const std::size_t first = IndexOf(registry.FindTypeByName("CustomEventNode"));
	ASSERT_GE(first, ourTypeNames.size());
	ASSERT_LE(first + expected.size(), registry.GetEntryCount());
	// The thirteen types come straight before the nodes.
	for (std::size_t i = 0; i < ourTypeNames.size(); ++i)
		EXPECT_EQ(registry.GetEntryAt(first - ourTypeNames.size() + i).myName, ourTypeNames[i]);
	const auto& schemaTypes = registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema));
	for (std::size_t i = 0; i < expected.size(); ++i)
	{
		const ScriptGraphTypeEntry& entry = registry.GetEntryAt(first + i);
		EXPECT_EQ(entry.myName, expected[i]) << "position " << i;
		EXPECT_FALSE(entry.myName.starts_with("SGNode_"));
		EXPECT_EQ(registry.FindTypeByName(entry.myName), &entry) << entry.myName;
		EXPECT_EQ(schemaTypes.count(std::type_index(*entry.myType)), 1u) << entry.myName;
		EXPECT_NE(entry.myPrototype, nullptr);
		// The raw image of a node entry is the whole node object.
		EXPECT_GE(entry.mySize, sizeof(ScriptGraphNode));
	}
	const std::size_t after = first + expected.size();
	if (after < registry.GetEntryCount())
	{
		EXPECT_NE(registry.GetEntryAt(after).myName.rfind("Math", 0), 0u) << "no built-in after the table's end";
	}
}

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

TEST_F(NodeLibraryTest, BuiltinsLoadByNameFromADocument)
{
	// A graph file names library nodes by their registered names: Start ->
	// Print(To String(Add(2, 3))).
	GraphMaker maker;
	const ScriptGraphTypeEntry* add = GetScriptGraphRegistry().FindTypeByName("MathAdd");
	const ScriptGraphTypeEntry* toString = GetScriptGraphRegistry().FindTypeByName("CastsToString");
	ASSERT_NE(add, nullptr);
	ASSERT_NE(toString, nullptr);
	auto* addNode = static_cast<ScriptGraphNode*>(maker.myBuilder.CreateNode(*add->myType));
	auto* textNode = static_cast<ScriptGraphNode*>(maker.myBuilder.CreateNode(*toString->myType));
	ASSERT_NE(addNode, nullptr);
	ASSERT_NE(textNode, nullptr);
	auto& start = maker.AddCustomEvent("Go");
	auto& print = maker.Add<SGNode_PrintString>();
	auto& two = maker.Add<TestConstFloat>();
	two.SetPinValue("Value", 2.0f);
	ASSERT_TRUE(maker.Link(two, "Value", *addNode, "A"));
	ASSERT_TRUE(maker.Link(two, "Value", *addNode, "B"));
	ASSERT_TRUE(maker.Link(*addNode, "Result", *textNode, "A"));
	ASSERT_TRUE(maker.Link(*textNode, "Result", print, "String"));
	ASSERT_TRUE(maker.Link(start, "Output", print, "Input"));
	testing::internal::CaptureStdout();
	EXPECT_TRUE(maker.myGraph.RunEntryPoint("Go", nullptr));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "4\n");
}
