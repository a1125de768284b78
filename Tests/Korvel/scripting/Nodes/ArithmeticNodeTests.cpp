/*
 * Runs table-driven cases against the math nodes. Each case creates the node by its registered
 * name, puts typed values on the inputs and retypes "Result" to the type of the expected value. It
 * then runs the node and compares the error text and the result bits. The cases pin down wildcard
 * typing: operands of different types fail with DifferentTypesText, unsupported types fail with
 * NotHandledText, and a Result typed apart from the inputs cannot be written. Int arithmetic wraps
 * around, while int division reports an error on division by zero or on IntMin / -1. The graph
 * tests at the end show that linked pure sources are evaluated again on every read.
 */
#include "NodeTestSupport.h"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <variant>

namespace
{
	using Any = std::variant<float, int, std::string, Vec2f, Vec2i, Vec3f, Vec3i, Vec4f, Vec4i>;
	constexpr float Inf = std::numeric_limits<float>::infinity();
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
	constexpr int IntMax = std::numeric_limits<int>::max();
	constexpr int IntMin = std::numeric_limits<int>::min();

	struct MathCase
	{
		const char* myName;
		Any myA;
		// Left empty for the one-input nodes such as Square, Cube and Abs, so only "A" is set.
		std::optional<Any> myB;
		Any myExpected; // typed like the Result pin; the value when myError is empty
		std::string myError = {};
	};

	void PutAny(ScriptGraphNode& aNode, std::string_view aPin, const Any& aValue)
	{
		std::visit([&](const auto& aX) { Put(aNode, aPin, aX); }, aValue);
	}

	// Bit-exact, so -0 differs from +0; any NaN matches an expected NaN
	// (the sign of a NaN made by the hardware is not part of the contract).
	template <class T>
	bool SameFloats(const T& aA, const T& aB)
	{
		// The count of float members. A Vec3f compares three floats, and a plain float compares
		// one.
		constexpr std::size_t count = sizeof(T) / sizeof(float);
		float a[count];
		float b[count];
		std::memcpy(a, &aA, sizeof(T));
		std::memcpy(b, &aB, sizeof(T));
		for (std::size_t i = 0; i < count; ++i)
		{
			// Comparing bits is what makes -0 and +0 different here.
			if (!(std::isnan(a[i]) && std::isnan(b[i])) && Bits(a[i]) != Bits(b[i]))
				return false;
		}
		return true;
	}

	bool SameValue(const ScriptGraphValue& aValue, const Any& aExpected)
	{
		return std::visit(
			[&](const auto& aX) {
				using T = std::decay_t<decltype(aX)>;
				// The held type is checked first, so a Result that holds some other type never
				// matches.
				if (!aValue.Holds<T>())
					return false;
				if constexpr (std::is_same_v<T, std::string>)
					return aValue.Get<T>() == aX;
				else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Vec2f> || std::is_same_v<T, Vec3f> || std::is_same_v<T, Vec4f>)
					return SameFloats(aValue.Get<T>(), aX);
				else
					return SameBits(aValue.Get<T>(), aX);
			},
			aExpected);
	}

	std::string Describe(const ScriptGraphValue& aValue)
	{
		if (aValue.Holds<float>())
			return std::to_string(aValue.Get<float>());
		if (aValue.Holds<int>())
			return std::to_string(aValue.Get<int>());
		if (aValue.Holds<std::string>())
			return aValue.Get<std::string>();
		// Vectors are described only by their type name in failure messages.
		return std::string(aValue.GetTypeName());
	}

	void RunCases(const std::vector<MathCase>& aCases)
	{
		for (std::size_t i = 0; i < aCases.size(); ++i)
		{
			const MathCase& c = aCases[i];
			NodePtr node = Create(c.myName);
			ASSERT_TRUE(node) << c.myName;
			EXPECT_EQ(node->GetCategory(), "Math");
			const bool pow = std::string_view(c.myName) == "MathPow";
			const bool lerp = std::string_view(c.myName) == "MathLerp";
			// Pow names its inputs Base and Exponent and Lerp names them Start and End. Every
			// other node uses A and B.
			PutAny(*node, pow ? "Base" : lerp ? "Start" : "A", c.myA);
			if (c.myB)
				PutAny(*node, pow ? "Exponent" : lerp ? "End" : "B", *c.myB);
			// The node writes into whatever type Result now has. A mismatch with the inputs
			// therefore produces a "Failed to set 'Result'" error instead of a converted value.
			std::visit([&](const auto& aX) { Retype(*node, "Result", typeid(aX)); }, c.myExpected);
			// RunNode returns the error text, which is empty when the node succeeded.
			const std::string error = RunNode(*node);
			EXPECT_EQ(error, c.myError) << c.myName << " case " << i;
			if (c.myError.empty())
			{
				EXPECT_TRUE(SameValue(node->GetPin("Result").GetValue(), c.myExpected))
					<< c.myName << " case " << i << " gave " << Describe(node->GetPin("Result").GetValue());
			}
		}
	}
}

TEST_F(NodeLibraryTest, AddSubtractWrapAndConcatenate)
{
	// Int sums wrap around, so IntMax + 1 gives IntMin, including inside each vector component.
	RunCases({
		{ "MathAdd", 1.5f, 2.25f, 3.75f },
		{ "MathAdd", IntMax, 1, IntMin },
		{ "MathAdd", std::string("ab"), std::string("cd"), std::string("abcd") },
		{ "MathAdd", Vec2f(1.0f, 2.0f), Vec2f(0.5f, -2.0f), Vec2f(1.5f, 0.0f) },
		{ "MathAdd", Vec3i(IntMax, 1, -1), Vec3i(1, 1, 1), Vec3i(IntMin, 2, 0) },
		{ "MathAdd", Vec4i(1, 2, 3, 4), Vec4i(10, 20, 30, 40), Vec4i(11, 22, 33, 44) },
		{ "MathAdd", 1.0f, 1, 0.0f, DifferentTypesText + "Add" },
		{ "MathAdd", Vec2f(), Vec2i(), Vec2f(), DifferentTypesText + "Add" },
		// Result typed apart from the inputs: the sum has nowhere to go.
		{ "MathAdd", 1, 2, 0.0f, "Failed to set 'Result' pin data! | Add" },
		{ "MathSubtract", IntMin, 1, IntMax },
		{ "MathSubtract", 1.0f, 0.25f, 0.75f },
		{ "MathSubtract", Vec4f(1.0f, 2.0f, 3.0f, 4.0f), Vec4f(1.0f, 1.0f, 1.0f, 1.0f), Vec4f(0.0f, 1.0f, 2.0f, 3.0f) },
		{ "MathSubtract", std::string("a"), std::string("b"), std::string(), NotHandledText + "Subtract" },
	});
}

TEST_F(NodeLibraryTest, MultiplyAndDivide)
{
	// A scalar multiplies every component from either side, but two vectors cannot be multiplied
	// together.
	RunCases({
		{ "MathMultiply", Vec3f(2.0f, 4.0f, 6.0f), 0.5f, Vec3f(1.0f, 2.0f, 3.0f) },
		{ "MathMultiply", 0.5f, Vec3f(2.0f, 4.0f, 6.0f), Vec3f(1.0f, 2.0f, 3.0f) },
		{ "MathMultiply", Vec2f(1.0f, -1.0f), 3.0f, Vec2f(3.0f, -3.0f) },
		{ "MathMultiply", 2.0f, Vec4f(1.0f, 2.0f, 3.0f, 4.0f), Vec4f(2.0f, 4.0f, 6.0f, 8.0f) },
		{ "MathMultiply", Vec2i(IntMax, 3), 2, Vec2i(-2, 6) },
		{ "MathMultiply", -1, Vec4i(IntMin, 1, 2, 3), Vec4i(IntMin, -1, -2, -3) },
		{ "MathMultiply", 65536, 65536, 0 },
		{ "MathMultiply", 1.5f, 1.5f, 2.25f },
		{ "MathMultiply", Vec3f(), Vec3f(), Vec3f(), NotHandledText + "Multiply" },
		{ "MathMultiply", Vec3f(), 2, Vec3f(), DifferentTypesText + "Multiply" },
		{ "MathMultiply", 1.0f, 2, 0.0f, DifferentTypesText + "Multiply" },

		// One single-precision reciprocal, then products: 5 * (1/3) differs
		// from the quotient 5 / 3 in the last bit.
		{ "MathDivide", Vec2f(5.0f, 0.0f), 3.0f, Vec2f(5.0f * (1.0f / 3.0f), 0.0f) },
		{ "MathDivide", Vec2f(2.0f, 0.0f), 0.0f, Vec2f(Inf, NaN) },
		{ "MathDivide", Vec4f(8.0f, -8.0f, 4.0f, 2.0f), 2.0f, Vec4f(4.0f, -4.0f, 2.0f, 1.0f) },
		{ "MathDivide", 1.0f, 0.0f, Inf },
		{ "MathDivide", -7, 2, -3 },
		{ "MathDivide", Vec3i(7, -7, 8), 2, Vec3i(3, -3, 4) },
		{ "MathDivide", 2.0f, Vec2f(), Vec2f(), DifferentTypesText + "Divide" },
		{ "MathDivide", Vec2f(), Vec2f(), Vec2f(), NotHandledText + "Divide" },
		// The divisions without an int result fail instead of trapping.
		{ "MathDivide", 5, 0, 0, "Failed to set pin data! Division by zero | Divide" },
		{ "MathDivide", IntMin, -1, 0, "Failed to set pin data! Division result out of range | Divide" },
		{ "MathDivide", IntMin, 1, IntMin },
		{ "MathDivide", Vec2i(1, 2), 0, Vec2i(), "Failed to set pin data! Division by zero | Divide" },
		{ "MathDivide", Vec4i(1, 2, 3, IntMin), -1, Vec4i(), "Failed to set pin data! Division result out of range | Divide" },
		{ "MathDivide", Vec4i(1, 2, 3, IntMax), -1, Vec4i(-1, -2, -3, -IntMax) },
	});
	const float fifth = 5.0f * (1.0f / 3.0f);
	// Guards the first Divide case: if these two bit patterns were equal, that case could not tell
	// a reciprocal from a true quotient.
	EXPECT_NE(Bits(fifth), Bits(5.0f / 3.0f)) << "the reciprocal case must tell the two apart";
}

TEST_F(NodeLibraryTest, OneAndTwoInputNumberNodes)
{
	RunCases({
		{ "MathMin", 2.0f, 1.0f, 1.0f },
		{ "MathMin", NaN, 1.0f, NaN },
		{ "MathMin", 1.0f, NaN, 1.0f },
		{ "MathMin", -3, 4, -3 },
		{ "MathMax", -0.0f, 0.0f, -0.0f },
		{ "MathMax", 1.0f, NaN, 1.0f },
		{ "MathMax", -3, 4, 4 },
		{ "MathMax", Vec2f(), Vec2f(), Vec2f(), NotHandledText + "Max" },
		{ "MathPow", 2.0f, 10.0f, 1024.0f },
		{ "MathPow", -8.0f, 0.5f, NaN },
		{ "MathPow", 2, 10, 1024 },
		{ "MathPow", -2, 31, IntMin },
		// Int powers outside the int range, or fractional, are truncated
		// and kept within the range.
		{ "MathPow", 2, 31, IntMax },
		{ "MathPow", 2, -1, 0 },
		{ "MathPow", -3, 3, -27 },
		{ "MathSquare", 1.5f, std::nullopt, 2.25f },
		{ "MathSquare", 65536, std::nullopt, 0 },
		{ "MathCube", -3, std::nullopt, -27 },
		{ "MathCube", 2000, std::nullopt, -589934592 },
		{ "MathCube", 0.5f, std::nullopt, 0.125f },
		{ "MathAbs", -2.5f, std::nullopt, 2.5f },
		{ "MathAbs", -0.0f, std::nullopt, -0.0f },
		{ "MathAbs", -5, std::nullopt, 5 },
		{ "MathAbs", IntMin, std::nullopt, IntMin },
		{ "MathAbs", std::string(), std::nullopt, 0, NotHandledText + "Abs" },
	});
	// NaN stays the very NaN that came in.
	SGNode_MathAbs abs;
	const float payload = std::bit_cast<float>(0xFFC00001u);
	Put(abs, "A", payload);
	Retype(abs, "Result", typeid(float));
	EXPECT_EQ(RunNode(abs), "");
	EXPECT_EQ(Bits(Read<float>(abs, "Result")), 0xFFC00001u);
	// Pow's int path pairs Base with Exponent like every two-input node.
	SGNode_MathPow pow;
	Put(pow, "Base", 2);
	Put(pow, "Exponent", 2.0f);
	// An int Base with a float Exponent fails with the type mismatch error rather than converting.
	EXPECT_EQ(RunNode(pow), DifferentTypesText + "Pow");
}

TEST_F(NodeLibraryTest, LerpAndConstants)
{
	struct LerpCase
	{
		Any myStart;
		Any myEnd;
		float myT;
		Any myExpected;
		std::string myError = {};
	};
	const LerpCase cases[] = {
		{ 1.0f, 3.0f, 0.0f, 1.0f },
		{ 1.0f, 3.0f, 2.0f, 5.0f },
		// T = 1 gives (End - Start) + Start, not End: here the difference
		// rounds to -1 and the sum to 0.
		{ 1.0f, 1e-8f, 1.0f, 0.0f },
		{ Vec3f(0.0f, 10.0f, -2.0f), Vec3f(2.0f, 20.0f, 2.0f), 0.5f, Vec3f(1.0f, 15.0f, 0.0f) },
		{ Vec2f(0.0f, 0.0f), Vec2f(4.0f, 8.0f), -0.25f, Vec2f(-1.0f, -2.0f) },
		{ Vec4f(1.0f, 1.0f, 1.0f, 1.0f), Vec4f(3.0f, 3.0f, 3.0f, 3.0f), 0.5f, Vec4f(2.0f, 2.0f, 2.0f, 2.0f) },
		{ 1.0f, Vec2f(), 0.5f, 0.0f, DifferentTypesText + "Lerp" },
	};
	for (const LerpCase& c : cases)
	{
		SGNode_MathLerp lerp;
		PutAny(lerp, "Start", c.myStart);
		PutAny(lerp, "End", c.myEnd);
		lerp.SetPinValue("T", c.myT);
		std::visit([&](const auto& aX) { Retype(lerp, "Result", typeid(aX)); }, c.myExpected);
		EXPECT_EQ(RunNode(lerp), c.myError);
		if (c.myError.empty())
		{
			EXPECT_TRUE(SameValue(lerp.GetPin("Result").GetValue(), c.myExpected)) << Describe(lerp.GetPin("Result").GetValue());
		}
	}
	// T is read before the types are compared.
	SGNode_MathLerp badT;
	Put(badT, "Start", 1.0f);
	Put(badT, "End", 1);
	Retype(badT, "T", typeid(int));
	EXPECT_EQ(RunNode(badT), "Failed to get 'T' pin data! | Lerp");

	NodePtr pi = Create("MathPI");
	ASSERT_TRUE(pi);
	EXPECT_EQ(pi->GetTitle(), "PI");
	// The constant is already on Result before the node runs, and running it writes the same bits
	// again.
	EXPECT_EQ(Bits(Read<float>(*pi, "Result")), 0x40490fdbu);
	EXPECT_EQ(RunNode(*pi), "");
	EXPECT_EQ(Bits(Read<float>(*pi, "Result")), 0x40490fdbu);
}

TEST_F(NodeLibraryTest, DirectionToEuler)
{
	// atan2(1, 0) gives the float value of pi / 2 that the node is expected to produce.
	const float halfPi = std::atan2(1.0f, 0.0f);
	struct Case
	{
		Vec3f myDirection;
		Vec3f myEuler;
	};
	const Case cases[] = {
		{ { 0.0f, 0.0f, 5.0f }, { -0.0f, 0.0f, 0.0f } },
		{ { 1.0f, 0.0f, 0.0f }, { -0.0f, halfPi, 0.0f } },
		{ { 0.0f, -1.0f, 0.0f }, { halfPi, 0.0f, 0.0f } },
		{ { 0.0f, 0.0f, 0.0f }, { -0.0f, 0.0f, 0.0f } },
		// Squared length 1e-7, below the 1.1920929e-7 threshold.
		{ { 0.0f, 0.0f, 3.1622776e-4f }, { -0.0f, 0.0f, 0.0f } },
		{ { 0.0f, 0.0f, -1.0f }, { -0.0f, std::atan2(0.0f, -1.0f), 0.0f } },
	};
	NodePtr node = Create("MathDirectionToEuler");
	ASSERT_TRUE(node);
	EXPECT_EQ(node->GetTitle(), "Direction To Euler");
	for (const Case& c : cases)
	{
		node->SetPinValue("Direction", c.myDirection);
		EXPECT_EQ(RunNode(*node), "");
		const Vec3f euler = Read<Vec3f>(*node, "Euler");
		EXPECT_TRUE(SameBits(euler, c.myEuler)) << euler.x << " " << euler.y << " " << euler.z;
	}
	Retype(*node, "Euler", typeid(Vec3i));
	// An Euler pin retyped to Vec3i cannot take the float result.
	EXPECT_EQ(RunNode(*node), "Failed to set 'Euler' pin data! | Direction To Euler");
}

TEST_F(NodeLibraryTest, ArithmeticInGraphTakesLinkedTypes)
{
	// Linking types the wildcard inputs and the Result; a failing source is
	// reported and the reader names its own pin.
	GraphMaker maker;
	auto& source = maker.Add<TestConstFloat>();
	auto& square = maker.Add<SGNode_MathSquare>();
	auto& add = maker.Add<SGNode_MathAdd>();
	source.SetPinValue("Value", 3.0f);
	ASSERT_TRUE(maker.Link(source, "Value", square, "A"));
	ASSERT_TRUE(maker.Link(square, "Result", add, "A"));
	ASSERT_TRUE(maker.Link(source, "Value", add, "B"));
	EXPECT_EQ(RunNode(add), "");
	// Square gives 3 * 3 = 9, and adding the source again gives 12.
	EXPECT_EQ(Read<float>(add, "Result"), 12.0f);
	EXPECT_EQ(source.myRuns, 2) << "each read evaluates the pure source anew";

	auto& broken = maker.Add<TestFailingPure>();
	ASSERT_TRUE(maker.Link(broken, "Value", square, "A"));
	testing::internal::CaptureStdout();
	EXPECT_EQ(RunNode(add), "Failed to get 'A' pin data! | Add");
	// The pure node's failure and Square's error are printed. Add's own error is only returned by
	// RunNode, not printed.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: pure node failed\nERROR: Failed to get 'A' pin data! | Square\n");
}

TEST_F(NodeLibraryTest, OperandsKeepTheValueTheyReadFromASharedSource)
{
	// Both inputs read one pure source, which runs again for the second: the
	// first operand is the value of the first run.
	struct Case
	{
		const char* myNode;
		ScriptGraphNode& (*myAdd)(GraphMaker&);
		float myExpected;
	};
	// The unary + turns each captureless lambda into a plain function pointer so it fits myAdd,
	// with type_identity carrying the node type.
	const auto add = []<class T>(std::type_identity<T>) { return +[](GraphMaker& aMaker) -> ScriptGraphNode& { return aMaker.Add<T>(); }; };
	const Case cases[] = {
		{ "Add", add(std::type_identity<SGNode_MathAdd>{}), 3.0f },
		{ "Subtract", add(std::type_identity<SGNode_MathSubtract>{}), -1.0f },
		{ "Min", add(std::type_identity<SGNode_MathMin>{}), 1.0f },
		{ "Max", add(std::type_identity<SGNode_MathMax>{}), 2.0f },
		{ "Multiply", add(std::type_identity<SGNode_MathMultiply>{}), 2.0f },
		{ "Divide", add(std::type_identity<SGNode_MathDivide>{}), 0.5f },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myNode);
		GraphMaker maker;
		auto& source = maker.Add<TestCountingSource>();
		ScriptGraphNode& node = c.myAdd(maker);
		ASSERT_TRUE(maker.Link(source, "Value", node, "A"));
		ASSERT_TRUE(maker.Link(source, "Value", node, "B"));
		EXPECT_EQ(RunNode(node), "");
		EXPECT_EQ(Read<float>(node, "Result"), c.myExpected);
		// Two runs show the source was evaluated once per operand, not once per node.
		EXPECT_EQ(source.myRuns, 2);
	}
}
