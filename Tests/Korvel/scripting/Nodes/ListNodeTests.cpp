/*
 * Drives the list nodes one at a time outside any graph, creating them through the factory
 * registry and filling their pins with the helpers of NodeTestSupport.h, and then runs one inside
 * a built graph. A table covers the editing nodes with indices at and past each end. For every row
 * it checks the written "Result" and that "List" is left as given. A second test covers the pure
 * reading nodes on vector and string lists and the type pairings they refuse. The last test shows
 * that an insert fed from a variable copies the list, so repeated runs grow neither the variable
 * nor the previous result.
 */
#include "NodeTestSupport.h"

#include <Korvel/scripting/ScriptGraphTypes.h>
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

namespace
{
	using Strings = ScriptGraphStringList;
	// Expected error text is this prefix followed by the failing node's title, as the table rows
	// and the Value At checks build it.
	const std::string OutOfRange = "Failed to set pin data! At was out of range | ";

	// Types the node's list pins (and "Value") as the graph would for lists
	// of strings, and fills "List".
	void PutStrings(ScriptGraphNode& aNode, const Strings& aList)
	{
		// Put gives "List" the list's type before storing it, so the node sees a typed input
		// without any linked source.
		Put(aNode, "List", aList);
		if (aNode.HasPin("Result"))
			Retype(aNode, "Result", typeid(Strings));
		// "Value" is retyped only when it does not already hold a string, so the string the test
		// writes later finds a matching pin.
		if (aNode.HasPin("Value") && !aNode.GetPin("Value").GetValue().Holds<std::string>())
			Retype(aNode, "Value", typeid(std::string));
	}
}

TEST_F(NodeLibraryTest, ListEditsTable)
{
	struct Case
	{
		const char* myName;
		Strings myList;
		int myAt;
		Strings myResult;
		std::string myError; // empty: succeeds with myResult
	};
	// Each row gives the node name, the input list, "At", the expected result and the expected
	// error. ListInsertAt needs 0 <= At < size, so At 2 on a two-item list and At 0 on an empty
	// list both fail, and appending goes through ListInsertLast instead. The INT_MIN row is
	// written as -2147483647 - 1 because the literal 2147483648 alone does not fit in int.
	const Case cases[] = {
		{ "ListInsertLast", {}, 0, { "v" }, "" },
		{ "ListInsertLast", { "a", "b" }, 0, { "a", "b", "v" }, "" },
		{ "ListInsertAt", { "a", "b" }, 0, { "v", "a", "b" }, "" },
		{ "ListInsertAt", { "a", "b" }, 1, { "a", "v", "b" }, "" },
		{ "ListInsertAt", { "a", "b" }, 2, {}, OutOfRange + "Insert At" },
		{ "ListInsertAt", { "a", "b" }, -1, {}, OutOfRange + "Insert At" },
		{ "ListInsertAt", {}, 0, {}, OutOfRange + "Insert At" },
		{ "ListRemoveAt", { "a", "b", "c" }, 1, { "a", "c" }, "" },
		{ "ListRemoveAt", { "a", "b", "c" }, 0, { "b", "c" }, "" },
		{ "ListRemoveAt", { "a", "b", "c" }, 3, {}, OutOfRange + "Remove At" },
		{ "ListRemoveAt", { "a" }, -2147483647 - 1, {}, OutOfRange + "Remove At" },
		{ "ListRemoveLast", { "a" }, 0, {}, "" },
		{ "ListRemoveLast", { "a", "b" }, 0, { "a" }, "" },
		{ "ListRemoveLast", {}, 0, {}, "Failed to set pin data! List was empty | Remove Last" },
	};
	for (const Case& c : cases)
	{
		NodePtr node = Create(c.myName);
		ASSERT_TRUE(node);
		EXPECT_EQ(node->GetCategory(), "List");
		PutStrings(*node, c.myList);
		// Pins are set only when the node has them, so one loop serves all four node types.
		if (node->HasPin("Value"))
			node->SetPinValue("Value", std::string("v"));
		if (node->HasPin("At"))
			node->SetPinValue("At", c.myAt);
		// Seeding "Result" with {"old"} lets the failing rows show that the node writes its output
		// only on success.
		node->SetPinValue("Result", Strings{ "old" });
		// On success the returned result names the "Output" exec pin as the one to continue from.
		const ScriptGraphNodeResult result = node->DoOperation(0, false);
		if (c.myError.empty())
		{
			EXPECT_EQ(result.myCode, Code::Finished) << c.myName << " " << node->GetErrorText();
			EXPECT_EQ(result.myPin, node->GetPin("Output").GetId());
			EXPECT_EQ(Read<Strings>(*node, "Result"), c.myResult) << c.myName << " at " << c.myAt;
		}
		else
		{
			EXPECT_EQ(result.myCode, Code::Error);
			EXPECT_EQ(node->GetErrorText(), c.myError) << c.myName << " at " << c.myAt;
			EXPECT_EQ(Read<Strings>(*node, "Result"), Strings{ "old" }) << "nothing is written";
		}
		EXPECT_EQ(Read<Strings>(*node, "List"), c.myList) << "the input list is never changed";
	}
}

TEST_F(NodeLibraryTest, ListReadsCountsAndVectors)
{
	const ScriptGraphVector3List points{ { 1.0f, 2.0f, 3.0f }, { 4.0f, 5.0f, 6.0f }, { 7.0f, 8.0f, 9.0f } };
	struct SizeCase
	{
		const char* myName;
		const char* myOutput;
		std::size_t myLength;
		int myResult;
	};
	const SizeCase sizes[] = {
		{ "ListCount", "Count", 0, 0 },
		{ "ListCount", "Count", 3, 3 },
		{ "ListLastIndex", "Last Index", 0, -1 },
		{ "ListLastIndex", "Last Index", 3, 2 },
	};
	// Each row runs twice on the same node, first with a vector list and then with a string list
	// of equal length, so the answer must not depend on the element type. Last Index is size minus
	// one, which gives -1 for an empty list.
	for (const SizeCase& c : sizes)
	{
		NodePtr node = Create(c.myName);
		ASSERT_TRUE(node);
		EXPECT_FALSE(node->HasExecPins());
		Put(*node, "List", ScriptGraphVector3List(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(c.myLength)));
		EXPECT_EQ(RunNode(*node), "");
		EXPECT_EQ(Read<int>(*node, c.myOutput), c.myResult) << c.myName;
		Put(*node, "List", Strings(c.myLength, "x"));
		EXPECT_EQ(RunNode(*node), "");
		EXPECT_EQ(Read<int>(*node, c.myOutput), c.myResult) << c.myName;
	}
	// A default-built node has untyped pins, so Count reports the not-handled error.
	SGNode_ListCount untyped;
	EXPECT_EQ(RunNode(untyped), NotHandledText + "Count");

	SGNode_ListValueAt valueAt;
	EXPECT_EQ(valueAt.GetTitle(), "Value At");
	Put(valueAt, "List", points);
	Put(valueAt, "Value", Vec3f(-1.0f, -1.0f, -1.0f));
	// Both -1 and 3 fall outside a three-point list. SameBits compares raw bytes, so the sentinel
	// (-1, -1, -1) must be left exactly as it was.
	for (const int at : { -1, 3 })
	{
		valueAt.SetPinValue("At", at);
		EXPECT_EQ(RunNode(valueAt), OutOfRange + "Value At");
		EXPECT_TRUE(SameBits(Read<Vec3f>(valueAt, "Value"), Vec3f(-1.0f, -1.0f, -1.0f)));
	}
	// At 2 picks the third point, (7, 8, 9).
	valueAt.SetPinValue("At", 2);
	EXPECT_EQ(valueAt.DoOperation(0, false).myPin, valueAt.GetPin("Output").GetId());
	EXPECT_TRUE(SameBits(Read<Vec3f>(valueAt, "Value"), Vec3f(7.0f, 8.0f, 9.0f)));
	// A list of strings with a vector "Value" is no pairing the node handles.
	Put(valueAt, "List", Strings{ "a" });
	valueAt.SetPinValue("At", 0);
	EXPECT_EQ(RunNode(valueAt), NotHandledText + "Value At");

	// Insert Last refuses a string list paired with a vector value. It succeeds once list, result
	// and value are all vector-typed, growing three points to four.
	SGNode_ListInsertLast insert;
	Put(insert, "List", Strings{ "a" });
	Put(insert, "Value", Vec3f());
	Retype(insert, "Result", typeid(Strings));
	EXPECT_EQ(RunNode(insert), NotHandledText + "Insert Last");
	Put(insert, "List", points);
	Retype(insert, "Result", typeid(ScriptGraphVector3List));
	Put(insert, "Value", Vec3f(0.5f, 0.5f, 0.5f));
	EXPECT_EQ(RunNode(insert), "");
	EXPECT_EQ(Read<ScriptGraphVector3List>(insert, "Result").size(), 4u);
}

TEST_F(NodeLibraryTest, ListNodesCopyAVariablesList)
{
	// Go -> Insert Last(List = the variable "Items", Value = "v"), run twice.
	GraphMaker maker;
	ASSERT_TRUE(maker.myBuilder.AddVariable("Items", typeid(Strings)));
	maker.myGraph.FindVariable("Items")->GetValue().Get<Strings>() = { "a" };
	auto& go = maker.AddCustomEvent("Go");
	auto& get = maker.Add<SGNode_GetVariable>();
	auto& insert = maker.Add<SGNode_ListInsertLast>();
	auto& count = maker.Add<SGNode_ListCount>();
	ASSERT_TRUE(maker.myBuilder.BindVariableNode(get.GetId(), "Items"));
	ASSERT_TRUE(maker.Link(go, "Output", insert, "Input"));
	ASSERT_TRUE(maker.Link(get, "Get Items", insert, "List"));
	ASSERT_TRUE(maker.Link(insert, "Result", count, "List"));
	// Linking "List" typed "Result" too; "Value" is unlinked and typed here.
	EXPECT_TRUE(insert.GetPin("Result").GetValue().Holds<Strings>());
	Put(insert, "Value", std::string("v"));

	// Both runs give {"a","v"}. Because the node appends to a copy of the variable's list, neither
	// the variable nor the previous result accumulates.
	for (int run = 0; run < 2; ++run)
	{
		EXPECT_TRUE(maker.myGraph.RunEntryPoint("Go", nullptr));
		EXPECT_EQ(Read<Strings>(insert, "Result"), (Strings{ "a", "v" })) << "run " << run;
		EXPECT_EQ(maker.myGraph.FindVariable("Items")->GetValue().Get<Strings>(), Strings{ "a" });
	}
	// Reading an exec node's output takes what its last run wrote.
	EXPECT_EQ(RunNode(count), "");
	// Two items, from the second run's {"a","v"}; running count on its own does not run the insert
	// a third time.
	EXPECT_EQ(Read<int>(count, "Count"), 2);
}
