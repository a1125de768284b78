/*
 * Checks the six comparison nodes against one truth table of float and int pairs, including NaN,
 * signed zero and the int extremes, then covers actor equality and the failure paths. Only Equal
 * accepts actors. When an input cannot be read, the node reports that pin and does not evaluate
 * any later input.
 */
#include "NodeTestSupport.h"

#include <Korvel/ecs/Actor.h>

#include <cmath>
#include <limits>
#include <variant>

namespace
{
	using Number = std::variant<float, int>;
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

	struct ComparisonCase
	{
		Number myA;
		Number myB;
		// Less, More, Equal, LessOrEqual, MoreOrEqual, NotEqual.
		std::array<bool, 6> myResults;
	};

	const char* const ourNames[6] = { "MathComparisonsLess", "MathComparisonsMore", "MathComparisonsEqual",
		"MathComparisonsLessOrEqual", "MathComparisonsMoreOrEqual", "MathComparisonsNotEqual" };
	const char* const ourTitles[6] = { "Less", "More", "Equal", "LessOrEqual", "MoreOrEqual", "NotEqual" };

	// Comparisons follow plain IEEE rules: a NaN on either side makes every result false except
	// NotEqual, and -0 equals 0. The last row checks that int max orders above int min.
	const ComparisonCase ourCases[] = {
		{ 0.1f, 0.1f, { false, false, true, true, true, false } },
		{ 0.1f, 0.1000001f, { true, false, false, true, false, true } }, // no tolerance
		{ NaN, 1.0f, { false, false, false, false, false, true } },
		{ 1.0f, NaN, { false, false, false, false, false, true } },
		{ -0.0f, 0.0f, { false, false, true, true, true, false } },
		{ -1, 0, { true, false, false, true, false, true } },
		{ 7, 7, { false, false, true, true, true, false } },
		{ std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), { false, true, false, false, true, true } },
	};

	// std::visit calls Put with the type the variant holds, so the pin is typed float or int to
	// match.
	void PutNumber(ScriptGraphNode& aNode, std::string_view aPin, const Number& aValue)
	{
		std::visit([&](auto aX) { Put(aNode, aPin, aX); }, aValue);
	}

	// Turns plain numbers into distinct scene pointers, so actor pairs can differ by scene alone.
	Korvel::Scene* FakeScene(std::uintptr_t aAddress)
	{
		// Never dereferenced: handles compare their scene pointers only.
		return reinterpret_cast<Korvel::Scene*>(aAddress);
	}
}

TEST_F(NodeLibraryTest, ComparisonTable)
{
	for (int n = 0; n < 6; ++n)
	{
		NodePtr node = Create(ourNames[n]);
		ASSERT_TRUE(node);
		EXPECT_EQ(node->GetTitle(), ourTitles[n]);
		EXPECT_EQ(node->GetCategory(), "Math Comparisons");
		for (std::size_t i = 0; i < std::size(ourCases); ++i)
		{
			const ComparisonCase& c = ourCases[i];
			PutNumber(*node, "A", c.myA);
			PutNumber(*node, "B", c.myB);
			EXPECT_EQ(RunNode(*node), "") << ourTitles[n] << " case " << i;
			EXPECT_EQ(Read<bool>(*node, "Result"), c.myResults[n]) << ourTitles[n] << " case " << i;
		}
	}
}

// Actors compare equal only when both the id and the scene match; two default actors are equal.
TEST_F(NodeLibraryTest, ComparisonOfActorsOnlyOnEqual)
{
	struct ActorCase
	{
		Korvel::Actor myA;
		Korvel::Actor myB;
		bool myEqual;
	};
	const ActorCase cases[] = {
		{ Korvel::Actor(), Korvel::Actor(), true },
		{ Korvel::Actor(4, FakeScene(0x1000)), Korvel::Actor(4, FakeScene(0x1000)), true },
		{ Korvel::Actor(4, FakeScene(0x1000)), Korvel::Actor(4, FakeScene(0x2000)), false },
		{ Korvel::Actor(4, FakeScene(0x1000)), Korvel::Actor(5, FakeScene(0x1000)), false },
	};
	SGNode_MathComparisonsEqual equal;
	for (const ActorCase& c : cases)
	{
		Put(equal, "A", c.myA);
		Put(equal, "B", c.myB);
		EXPECT_EQ(RunNode(equal), "");
		EXPECT_EQ(Read<bool>(equal, "Result"), c.myEqual);
	}
	// Equal allows a third type, the actor, beyond the two the ordering comparisons allow.
	EXPECT_EQ(equal.GetPin("A").GetAllowedTypes().size(), 3u);

	// Every comparison except Equal, index 2, refuses actors as not handled.
	for (const int n : { 0, 1, 3, 4, 5 })
	{
		NodePtr node = Create(ourNames[n]);
		EXPECT_EQ(node->GetPin("A").GetAllowedTypes().size(), 2u);
		Put(*node, "A", Korvel::Actor());
		Put(*node, "B", Korvel::Actor());
		EXPECT_EQ(RunNode(*node), NotHandledText + ourTitles[n]);
	}
}

TEST_F(NodeLibraryTest, ComparisonFailures)
{
	SGNode_MathComparisonsLess untyped;
	untyped.SetPinValue("Result", true);
	EXPECT_EQ(RunNode(untyped), NotHandledText + "Less");
	EXPECT_TRUE(Read<bool>(untyped, "Result"));

	// Inputs of different types make Equal fail with the different-types error before anything is
	// written.
	SGNode_MathComparisonsEqual mixed;
	Put(mixed, "A", 1.0f);
	Put(mixed, "B", 1);
	EXPECT_EQ(RunNode(mixed), DifferentTypesText + "Equal");
	EXPECT_FALSE(Read<bool>(mixed, "Result")) << "nothing written";

	// A failing source is reported, Equal fails naming "A", and B's source
	// is never evaluated.
	GraphMaker maker;
	auto& equal = maker.Add<SGNode_MathComparisonsEqual>();
	auto& broken = maker.Add<TestFailingPure>();
	auto& constant = maker.Add<TestConstFloat>();
	ASSERT_TRUE(maker.Link(broken, "Value", equal, "A"));
	ASSERT_TRUE(maker.Link(constant, "Value", equal, "B"));
	testing::internal::CaptureStdout();
	// A is read first, and its failure stops the node, so the constant feeding B never runs.
	const std::string error = RunNode(equal);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: pure node failed\n");
	EXPECT_EQ(error, "Failed to get 'A' pin data! | Equal");
	EXPECT_EQ(constant.myRuns, 0);
}
