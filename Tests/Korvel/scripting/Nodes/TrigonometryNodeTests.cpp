/*
 * Runs each trigonometry node from the registry on single inputs and checks its title, its "Math"
 * category and the exact bits of "Result". Under a bit comparison the sign of zero and the last
 * float bit both count. Expected values for the degree nodes are computed in float as (deg * pi) /
 * 180. A second test shows that a wrongly typed pin fails the node and leaves its output
 * untouched.
 */
#include "NodeTestSupport.h"

#include <cmath>

TEST_F(NodeLibraryTest, TrigonometryTable)
{
	const float pi = 3.14159265358979f;
	struct Case
	{
		const char* myName;
		const char* myTitle;
		float myA; // "Angle", or "A"
		float myB; // "B" of the Atan2 nodes
		float myResult;
	};
	const Case cases[] = {
		{ "MathCos", "Cos", 0.0f, 0.0f, 1.0f },
		{ "MathCos", "Cos", pi, 0.0f, std::cos(pi) },
		{ "MathSin", "Sin", pi / 2.0f, 0.0f, 1.0f },
		{ "MathSin", "Sin", -0.0f, 0.0f, -0.0f },
		{ "MathAtan2", "Atan2", 1.0f, 0.0f, 1.5707964f },
		{ "MathAtan2", "Atan2", 0.0f, 0.0f, 0.0f },
		{ "MathAtan2", "Atan2", 0.0f, -1.0f, pi },
		{ "MathCosD", "CosD", 90.0f, 0.0f, std::cos((90.0f * pi) / 180.0f) },
		{ "MathCosD", "CosD", 0.0f, 0.0f, 1.0f },
		{ "MathSinD", "SinD", 90.0f, 0.0f, 1.0f },
		{ "MathSinD", "SinD", 180.0f, 0.0f, std::sin((180.0f * pi) / 180.0f) },
		{ "MathAtan2D", "Atan2D", 1.0f, 0.0f, 90.0f },
		{ "MathAtan2D", "Atan2D", 0.0f, -1.0f, 180.0f },
		{ "MathAtan2D", "Atan2D", 1.0f, 1.0f, 45.0f },
	};
	for (const Case& c : cases)
	{
		NodePtr node = Create(c.myName);
		ASSERT_TRUE(node);
		EXPECT_EQ(node->GetTitle(), c.myTitle);
		EXPECT_EQ(node->GetCategory(), "Math");
		// Cos and Sin take a single "Angle", so myB matters only to the Atan2 rows. Those rows
		// read "A" and "B" like std::atan2's first and second arguments, so (0, -1) gives pi.
		if (node->HasPin("Angle"))
		{
			node->SetPinValue("Angle", c.myA);
		}
		else
		{
			node->SetPinValue("A", c.myA);
			node->SetPinValue("B", c.myB);
		}
		EXPECT_EQ(RunNode(*node), "");
		// Comparing Bits rather than values keeps Sin(-0) = -0 distinct from +0.
		EXPECT_EQ(Bits(Read<float>(*node, "Result")), Bits(c.myResult)) << c.myName << "(" << c.myA << ", " << c.myB << ") = " << Read<float>(*node, "Result");
	}

	// Degrees are not snapped: CosD of 90 and SinD of 180 are tiny, not 0.
	EXPECT_NEAR(std::cos((90.0f * pi) / 180.0f), -4.37e-8f, 1e-9f);
	EXPECT_NEAR(std::sin((180.0f * pi) / 180.0f), -8.74e-8f, 1e-9f);
}

TEST_F(NodeLibraryTest, TrigonometryFailuresWriteNothing)
{
	SGNode_MathAtan2 atan2;
	// Result is preset to 7 so that the following check shows a failed read of "B" writes nothing.
	atan2.SetPinValue("Result", 7.0f);
	Retype(atan2, "B", typeid(int));
	EXPECT_EQ(RunNode(atan2), "Failed to get 'B' pin data! | Atan2");
	EXPECT_EQ(Read<float>(atan2, "Result"), 7.0f);

	SGNode_MathSinD sinD;
	// With "Result" retyped to int, writing the float fails, and the error names that pin.
	Retype(sinD, "Result", typeid(int));
	EXPECT_EQ(RunNode(sinD), "Failed to set 'Result' pin data! | SinD");
}
