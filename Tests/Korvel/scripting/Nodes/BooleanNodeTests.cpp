#include "NodeTestSupport.h"

#include <array>

namespace
{
	struct BooleanCase
	{
		const char* myName;
		const char* myTitle;
		// Result for (A, B) = (false, false), (false, true), (true, false), (true, true).
		std::array<bool, 4> myResults;
	};

	// The N-variants give the same as their siblings without N.
	const BooleanCase ourBinaryCases[] = {
		{ "BooleanAND", "AND", { false, false, false, true } },
		{ "BooleanOR", "OR", { false, true, true, true } },
		{ "BooleanXOR", "XOR", { false, true, true, false } },
		{ "BooleanNAND", "NAND", { false, false, false, true } },
		{ "BooleanNOR", "NOR", { false, true, true, true } },
		{ "BooleanXNOR", "XNOR", { false, true, true, false } },
	};
}

TEST_F(NodeLibraryTest, BooleanTruthTables)
{
	for (const BooleanCase& c : ourBinaryCases)
	{
		NodePtr node = Create(c.myName);
		ASSERT_TRUE(node);
		EXPECT_EQ(node->GetTitle(), c.myTitle);
		EXPECT_EQ(node->GetCategory(), "Boolean Algebra");
		EXPECT_FALSE(node->HasExecPins());
		for (int i = 0; i < 4; ++i)
		{
			const bool a = (i & 2) != 0;
			const bool b = (i & 1) != 0;
			node->SetPinValue("A", a);
			node->SetPinValue("B", b);
			EXPECT_EQ(RunNode(*node), "") << c.myName;
			EXPECT_EQ(Read<bool>(*node, "Result"), c.myResults[i]) << c.myName << " " << a << " " << b;
		}
	}

	NodePtr notNode = Create("BooleanNOT");
	ASSERT_TRUE(notNode);
	EXPECT_EQ(notNode->GetTitle(), "NOT");
	for (const bool a : { false, true })
	{
		notNode->SetPinValue("A", a);
		EXPECT_EQ(RunNode(*notNode), "");
		EXPECT_EQ(Read<bool>(*notNode, "Result"), !a);
	}
}

TEST_F(NodeLibraryTest, BooleanUnreadableInputFailsAfterReadingBoth)
{
	GraphMaker maker;
	auto& andNode = maker.Add<SGNode_BooleanAND>();
	auto& source = maker.Add<TestBoolSource>();
	ASSERT_TRUE(maker.Link(source, "Value", andNode, "B"));
	// "A" holds no bool, so its read fails; "B" is read all the same.
	Retype(andNode, "A", typeid(float));
	andNode.SetPinValue("Result", true);
	EXPECT_EQ(RunNode(andNode), "Failed to read input data!");
	EXPECT_EQ(source.myRuns, 1);
	EXPECT_TRUE(Read<bool>(andNode, "Result")) << "a failed node keeps its old result";

	// Every read of Result evaluates the node and its pure sources again.
	Retype(andNode, "A", typeid(bool));
	andNode.SetPinValue("A", true);
	source.SetPinValue("Value", true);
	auto& reader = maker.Add<SGNode_BooleanNOT>();
	ASSERT_TRUE(maker.Link(andNode, "Result", reader, "A"));
	EXPECT_EQ(RunNode(reader), "");
	EXPECT_EQ(RunNode(reader), "");
	EXPECT_EQ(source.myRuns, 3);
	EXPECT_FALSE(Read<bool>(reader, "Result"));

	SGNode_BooleanNOT notNode;
	Retype(notNode, "A", typeid(int));
	EXPECT_EQ(RunNode(notNode), "Failed to read input data!");
}
