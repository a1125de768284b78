/*
 * Runs the cast nodes one at a time and checks their outputs exactly. It covers To String text for
 * every numeric and vector type, float-to-int and int-to-float conversion at the range edges,
 * building and splitting float vectors of two to four components, and degree-radian conversion.
 * The failure cases check the exact error text and confirm that outputs keep their old values when
 * a node cannot run.
 */
#include "NodeTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
	// Float pi used both as input and as expected output; the conversions must reproduce these
	// exact bits.
	constexpr float PiF = 3.14159265358979f;
}

TEST_F(NodeLibraryTest, CastToStringTexts)
{
	// Each case sets pin A through a lambda because Put is typed by its value, which lets one
	// table hold every input type.
	struct Case
	{
		std::function<void(ScriptGraphNode&)> myPut;
		const char* myText;
	};
	// Expected floats show at most six significant digits with no trailing zeros and switch to
	// exponent form at 100000. Vectors list their components in parentheses, separated by a comma
	// and a space.
	const Case cases[] = {
		{ [](ScriptGraphNode& n) { Put(n, "A", 1.0f); }, "1" },
		{ [](ScriptGraphNode& n) { Put(n, "A", 0.1f); }, "0.1" },
		{ [](ScriptGraphNode& n) { Put(n, "A", -2.5f); }, "-2.5" },
		{ [](ScriptGraphNode& n) { Put(n, "A", 10000.0f); }, "10000" },
		{ [](ScriptGraphNode& n) { Put(n, "A", 100000.0f); }, "1e+05" },
		{ [](ScriptGraphNode& n) { Put(n, "A", -42); }, "-42" },
		{ [](ScriptGraphNode& n) { Put(n, "A", true); }, "true" },
		{ [](ScriptGraphNode& n) { Put(n, "A", false); }, "false" },
		{ [](ScriptGraphNode& n) { Put(n, "A", Vec2f(1.0f, 2.5f)); }, "(1, 2.5)" },
		{ [](ScriptGraphNode& n) { Put(n, "A", Vec2i(3, -4)); }, "(3, -4)" },
		{ [](ScriptGraphNode& n) { Put(n, "A", Vec3f(0.5f, 100000.0f, -1.0f)); }, "(0.5, 1e+05, -1)" },
		{ [](ScriptGraphNode& n) { Put(n, "A", Vec3i(-1, 0, 7)); }, "(-1, 0, 7)" },
		{ [](ScriptGraphNode& n) { Put(n, "A", Vec4f(1.0f, 2.0f, 3.0f, 4.25f)); }, "(1, 2, 3, 4.25)" },
		{ [](ScriptGraphNode& n) { Put(n, "A", Vec4i(1, 2, 3, 4)); }, "(1, 2, 3, 4)" },
	};
	NodePtr node = Create("CastsToString");
	ASSERT_TRUE(node);
	EXPECT_EQ(node->GetTitle(), "To String");
	EXPECT_EQ(node->GetCategory(), "Casts");
	for (const Case& c : cases)
	{
		c.myPut(*node);
		EXPECT_EQ(RunNode(*node), "") << c.myText;
		EXPECT_EQ(Read<std::string>(*node, "Result"), c.myText);
	}

	// Never typed: nothing is written.
	SGNode_CastsToString untyped;
	// Seeds Result so the test can see that the failing run leaves it untouched.
	untyped.SetPinValue("Result", std::string("kept"));
	EXPECT_EQ(RunNode(untyped), NotHandledText + "To String");
	EXPECT_EQ(Read<std::string>(untyped, "Result"), "kept");
}

TEST_F(NodeLibraryTest, CastToIntegerAndToFloat)
{
	// Conversion truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. 2147483520 is the
	// largest float below 2^31 and converts exactly, while 2^31 itself saturates to the int
	// maximum.
	struct IntCase
	{
		float myValue;
		int myResult;
	};
	// NaN and floats beyond the int range get a defined int: 0 for NaN,
	// otherwise the nearest end of the range.
	const IntCase ints[] = {
		{ 2.9f, 2 },
		{ -2.9f, -2 },
		{ -0.0f, 0 },
		{ 2147483520.0f, 2147483520 },
		{ 2147483648.0f, std::numeric_limits<int>::max() },
		{ -2147483648.0f, std::numeric_limits<int>::min() },
		{ -1e20f, std::numeric_limits<int>::min() },
		{ std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max() },
		{ std::numeric_limits<float>::quiet_NaN(), 0 },
	};
	SGNode_CastsToInteger toInt;
	EXPECT_EQ(toInt.GetTitle(), "To Integer");
	for (const IntCase& c : ints)
	{
		Put(toInt, "A", c.myValue);
		EXPECT_EQ(RunNode(toInt), "");
		EXPECT_EQ(Read<int>(toInt, "Result"), c.myResult) << c.myValue;
	}
	// A bool input converts to 1 for true; an int input is refused with the not-handled error.
	Put(toInt, "A", true);
	EXPECT_EQ(RunNode(toInt), "");
	EXPECT_EQ(Read<int>(toInt, "Result"), 1);
	Put(toInt, "A", 3);
	EXPECT_EQ(RunNode(toInt), NotHandledText + "To Integer");

	SGNode_CastsToFloat toFloat;
	EXPECT_EQ(toFloat.GetTitle(), "To Float");
	// Ints above 2^24 round to the nearest float. 16777217 lies halfway between two floats and
	// rounds to the even 16777216, while 16777219 rounds up to 16777220. Bits compares exact bit
	// patterns.
	const std::pair<int, float> floats[] = { { 7, 7.0f }, { (1 << 24) + 1, 16777216.0f }, { (1 << 24) + 3, 16777220.0f }, { -5, -5.0f } };
	for (const auto& [value, result] : floats)
	{
		Put(toFloat, "A", value);
		EXPECT_EQ(RunNode(toFloat), "");
		EXPECT_EQ(Bits(Read<float>(toFloat, "Result")), Bits(result)) << value;
	}
	// false must overwrite the seeded 9 with 0; a float input is then refused as not handled.
	Put(toFloat, "A", false);
	toFloat.SetPinValue("Result", 9.0f);
	EXPECT_EQ(RunNode(toFloat), "");
	EXPECT_EQ(Read<float>(toFloat, "Result"), 0.0f);
	Put(toFloat, "A", 1.0f);
	EXPECT_EQ(RunNode(toFloat), NotHandledText + "To Float");
}

TEST_F(NodeLibraryTest, CastMakeAndBreakFloatVectors)
{
	SGNode_CastsMakeVectorF make;
	EXPECT_EQ(make.GetTitle(), "Make Float Vector");
	// With the Vector output still untyped, the node cannot pick a size and reports not handled.
	EXPECT_EQ(RunNode(make), NotHandledText + "Make Float Vector");

	make.SetPinValue("X", 1.0f);
	make.SetPinValue("Y", 2.0f);
	make.SetPinValue("Z", 3.0f);
	make.SetPinValue("W", 4.0f);
	// The output pin's type decides how many of X, Y, Z and W are read: all four for Vec4f, the
	// first three for Vec3f.
	Retype(make, "Vector", typeid(Vec4f));
	EXPECT_EQ(RunNode(make), "");
	EXPECT_TRUE(SameBits(Read<Vec4f>(make, "Vector"), Vec4f(1.0f, 2.0f, 3.0f, 4.0f)));
	Retype(make, "Vector", typeid(Vec3f));
	EXPECT_EQ(RunNode(make), "");
	EXPECT_TRUE(SameBits(Read<Vec3f>(make, "Vector"), Vec3f(1.0f, 2.0f, 3.0f)));
	// A two-component vector never reads Z or W, so an unreadable Z is fine.
	Retype(make, "Z", typeid(int));
	Retype(make, "Vector", typeid(Vec2f));
	EXPECT_EQ(RunNode(make), "");
	EXPECT_TRUE(SameBits(Read<Vec2f>(make, "Vector"), Vec2f(1.0f, 2.0f)));
	// Back at three components, Z is read again and its int type fails the read; the error names
	// the pin and the node title.
	Retype(make, "Vector", typeid(Vec3f));
	EXPECT_EQ(RunNode(make), "Failed to get 'Z' pin data! | Make Float Vector");

	SGNode_CastsBreakVectorF breaker;
	EXPECT_EQ(breaker.GetTitle(), "Break Float Vector");
	for (const char* pin : { "X", "Y", "Z", "W" })
		breaker.SetPinValue(pin, -1.0f);
	// Outputs were pre-seeded with -1 so that untouched ones stay visible.
	Put(breaker, "Vector", Vec2f(5.0f, 6.0f));
	EXPECT_EQ(RunNode(breaker), "");
	EXPECT_EQ(Read<float>(breaker, "X"), 5.0f);
	EXPECT_EQ(Read<float>(breaker, "Y"), 6.0f);
	EXPECT_EQ(Read<float>(breaker, "Z"), -1.0f) << "outputs the vector lacks are left alone";
	EXPECT_EQ(Read<float>(breaker, "W"), -1.0f);
	Put(breaker, "Vector", Vec4f(1.0f, 2.0f, 3.0f, 4.0f));
	EXPECT_EQ(RunNode(breaker), "");
	EXPECT_EQ(Read<float>(breaker, "W"), 4.0f);
	// A refused write stops the node; earlier components keep their values.
	Retype(breaker, "Z", typeid(int));
	Put(breaker, "Vector", Vec3f(7.0f, 8.0f, 9.0f));
	EXPECT_EQ(RunNode(breaker), "Failed to set 'Z' pin data! | Break Float Vector");
	EXPECT_EQ(Read<float>(breaker, "Y"), 8.0f);
	// A plain float is not a vector type, so the node reports not handled.
	Put(breaker, "Vector", 1.0f);
	EXPECT_EQ(RunNode(breaker), NotHandledText + "Break Float Vector");
}

TEST_F(NodeLibraryTest, CastDegreesAndRadians)
{
	struct Case
	{
		bool myToRadians;
		float myInput;
		float myResult;
	};
	const Case cases[] = {
		{ true, 180.0f, PiF },
		{ true, 90.0f, PiF / 2.0f },
		{ true, 0.0f, 0.0f },
		{ false, PiF, 180.0f },
		{ false, PiF / 2.0f, 90.0f },
	};
	SGNode_CastsDegToRad toRadians;
	SGNode_CastsRadToDeg toDegrees;
	EXPECT_EQ(toRadians.GetTitle(), "Deg To Rad");
	EXPECT_EQ(toDegrees.GetTitle(), "Rad To Deg");
	for (const Case& c : cases)
	{
		// One loop drives both nodes, choosing the input and output pin names from the case's
		// direction.
		ScriptGraphNode& node = c.myToRadians ? static_cast<ScriptGraphNode&>(toRadians) : toDegrees;
		node.SetPinValue(c.myToRadians ? "Deg" : "Rad", c.myInput);
		EXPECT_EQ(RunNode(node), "");
		EXPECT_EQ(Bits(Read<float>(node, c.myToRadians ? "Rad" : "Deg")), Bits(c.myResult)) << c.myInput;
	}
	// An int-typed Deg pin cannot be read as a float, so the node fails and names that pin.
	Retype(toRadians, "Deg", typeid(int));
	EXPECT_EQ(RunNode(toRadians), "Failed to get 'Deg' pin data! | Deg To Rad");
}
