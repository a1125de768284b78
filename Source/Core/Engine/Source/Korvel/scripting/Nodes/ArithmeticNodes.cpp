/*
 * Script math nodes over float, int, string and the float and int vector types. Most inputs are
 * wildcard pins limited to a type set. Execute reads the held values, Dispatch picks the C++ type
 * the first one holds, and a typed lambda computes the result and writes "Result" through
 * WriteAndFinish. Binary nodes need both operands to hold one type, except multiply and divide,
 * which first try vector-by-scalar forms. Int arithmetic wraps through NodeMath, and int division
 * refuses a zero divisor and the smallest int divided by -1.
 */
#include <Korvel/scripting/Nodes/ArithmeticNodes.h>

#include <Korvel/scripting/Nodes/NodeMath.h>
#include <Korvel/scripting/Nodes/NodeCommon.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace
{
	using namespace CommonUtilities;
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	constexpr std::string_view DivisionByZero = "Failed to set pin data! Division by zero | {}";
	constexpr std::string_view DivisionOverflow = "Failed to set pin data! Division result out of range | {}";

	using Result = std::optional<ScriptGraphNodeResult>;

	// Built once, on first use, as a function-local static, and shared by every node that asks for
	// it.
	const ScriptGraphNode::TypeSet& VectorTypes()
	{
		static const ScriptGraphNode::TypeSet types{ typeid(float), typeid(int), typeid(Vector2<float>), typeid(Vector2<int>),
			typeid(Vector3<float>), typeid(Vector3<int>), typeid(Vector4<float>), typeid(Vector4<int>) };
		return types;
	}

	const ScriptGraphNode::TypeSet& VectorAndStringTypes()
	{
		// The vector set plus std::string, used only by Add, which concatenates strings.
		static const ScriptGraphNode::TypeSet types = [] {
			ScriptGraphNode::TypeSet set = VectorTypes();
			set.insert(typeid(std::string));
			return set;
		}();
		return types;
	}

	const ScriptGraphNode::TypeSet& FloatVectorTypes()
	{
		static const ScriptGraphNode::TypeSet types{ typeid(float), typeid(Vector2<float>), typeid(Vector3<float>), typeid(Vector4<float>) };
		return types;
	}

	// All three pins share one allowed set, so A, B and Result offer the same types.
	void AddBinaryPins(ScriptGraphNode& aNode, const ScriptGraphNode::TypeSet& aAllowed)
	{
		aNode.AddWildcardPin("A", In, true, aAllowed, typeid(std::nullptr_t));
		aNode.AddWildcardPin("B", In, true, aAllowed, typeid(std::nullptr_t));
		aNode.AddWildcardPin("Result", Out, true, aAllowed, typeid(std::nullptr_t));
	}

	void AddUnaryPins(ScriptGraphNode& aNode)
	{
		aNode.AddWildcardPin("A", In, true, NodeNumberTypes(), typeid(std::nullptr_t));
		aNode.AddWildcardPin("Result", Out, true, NodeNumberTypes(), typeid(std::nullptr_t));
	}

	// Scalar operations: float in single precision, int wrapping.
	float Add(float aA, float aB) { return aA + aB; }
	// Int wrapping means Add(2147483647, 1) wraps to the low end of the int range instead of
	// overflowing.
	int Add(int aA, int aB) { return NodeMath::WrapAdd(aA, aB); }
	float Subtract(float aA, float aB) { return aA - aB; }
	int Subtract(int aA, int aB) { return NodeMath::WrapSubtract(aA, aB); }
	float Multiply(float aA, float aB) { return aA * aB; }
	int Multiply(int aA, int aB) { return NodeMath::WrapMultiply(aA, aB); }

	// Component-wise application of a scalar operation.
	template <class T, class F>
	Vector2<T> Zip(const Vector2<T>& aA, const Vector2<T>& aB, F aF) { return { aF(aA.x, aB.x), aF(aA.y, aB.y) }; }
	template <class T, class F>
	Vector3<T> Zip(const Vector3<T>& aA, const Vector3<T>& aB, F aF) { return { aF(aA.x, aB.x), aF(aA.y, aB.y), aF(aA.z, aB.z) }; }
	template <class T, class F>
	Vector4<T> Zip(const Vector4<T>& aA, const Vector4<T>& aB, F aF)
	{
		return { aF(aA.x, aB.x), aF(aA.y, aB.y), aF(aA.z, aB.z), aF(aA.w, aB.w) };
	}
	template <class T, class F>
	Vector2<T> Map(const Vector2<T>& aA, F aF) { return { aF(aA.x), aF(aA.y) }; }
	template <class T, class F>
	Vector3<T> Map(const Vector3<T>& aA, F aF) { return { aF(aA.x), aF(aA.y), aF(aA.z) }; }
	template <class T, class F>
	Vector4<T> Map(const Vector4<T>& aA, F aF) { return { aF(aA.x), aF(aA.y), aF(aA.z), aF(aA.w) }; }

	// One template covers every type Add accepts: scalars use the overloads above, strings
	// concatenate ("ab" + "c" is "abc"), and vectors add component-wise.
	template <class T>
	T AddAny(const T& aA, const T& aB)
	{
		if constexpr (std::is_arithmetic_v<T>)
			return Add(aA, aB);
		else if constexpr (std::is_same_v<T, std::string>)
			return aA + aB;
		else
			return Zip(aA, aB, [](auto aX, auto aY) { return Add(aX, aY); });
	}

	// There is no string branch; Subtract's type list leaves strings out, so this is never
	// instantiated for them.
	template <class T>
	T SubtractAny(const T& aA, const T& aB)
	{
		if constexpr (std::is_arithmetic_v<T>)
			return Subtract(aA, aB);
		else
			return Zip(aA, aB, [](auto aX, auto aY) { return Subtract(aX, aY); });
	}

	// Calls aF with the value type of the first of Types that aValue holds.
	template <class... Types, class F>
	Result Dispatch(const ScriptGraphValue& aValue, F aF)
	{
		// The fold stops at the first type aValue holds, because || short-circuits; when none
		// match, result stays empty and the callers report NotHandled.
		Result result;
		(void)((aValue.Holds<Types>() && (result = aF(std::type_identity<Types>{}), true)) || ...);
		return result;
	}

	template <class Pin>
	bool ReadPair(ScriptGraphNode& aNode, Pin aFirst, Pin aSecond, ScriptGraphValue& aA, ScriptGraphValue& aB)
	{
		// Stops at the first failed read, which leaves aB unread.
		return aNode.GetWildcardPinData(aFirst, aA) && aNode.GetWildcardPinData(aSecond, aB);
	}

	// A vector times a scalar, in either order.
	template <class V, class S>
	Result TryScale(ScriptGraphNode& aNode, const ScriptGraphValue& aA, const ScriptGraphValue& aB)
	{
		// Takes the vector on either side. When the scalar comes first, each component is
		// Multiply(s, x), which keeps the operand order. When neither order fits, it returns
		// nullopt, so the caller tries the next pair.
		const auto scale = [](const V& aVector, S aScalar) { return Map(aVector, [aScalar](S aX) { return Multiply(aX, aScalar); }); };
		if (aA.Holds<V>() && aB.Holds<S>())
			return WriteAndFinish(aNode, "Result", scale(aA.Get<V>(), aB.Get<S>()));
		if (aA.Holds<S>() && aB.Holds<V>())
			return WriteAndFinish(aNode, "Result", Map(aB.Get<V>(), [s = aA.Get<S>()](S aX) { return Multiply(s, aX); }));
		return std::nullopt;
	}

	// Int division truncating toward zero, refusing the two divisions that
	// have no int result (by zero, and the smallest int by -1).
	std::string_view CheckIntDivision(int aNumerator, int aDenominator)
	{
		// Examples: 7 / 0 gives DivisionByZero; -2147483648 / -1 would be 2147483648, above the
		// int maximum, so it gives DivisionOverflow; -7 / 2 is allowed and truncates to -3.
		if (aDenominator == 0)
			return DivisionByZero;
		if (aDenominator == -1 && aNumerator == std::numeric_limits<int>::min())
			return DivisionOverflow;
		return {};
	}

	template <class V>
	Result TryDivideFloatVector(ScriptGraphNode& aNode, const ScriptGraphValue& aA, const ScriptGraphValue& aB)
	{
		if (!aA.Holds<V>() || !aB.Holds<float>())
			return std::nullopt;
		// One reciprocal for all components.
		const float reciprocal = 1.0f / aB.Get<float>();
		return WriteAndFinish(aNode, "Result", Map(aA.Get<V>(), [reciprocal](float aX) { return aX * reciprocal; }));
	}

	template <class V>
	Result TryDivideIntVector(ScriptGraphNode& aNode, const ScriptGraphValue& aA, const ScriptGraphValue& aB)
	{
		if (!aA.Holds<V>() || !aB.Holds<int>())
			return std::nullopt;
		// The pin is checked before the divisor, so a missing Result is reported ahead of a bad
		// divisor.
		if (!aNode.HasPin("Result"))
			return aNode.FailFormatted(NodeMessages::SetPinMissing, "Result");
		const int divisor = aB.Get<int>();
		// Every component is checked before anything is written.
		std::string_view problem;
		// Only the first problem is kept. The lambda returns its argument so that Map can run the
		// checks, and the vector Map builds is thrown away.
		const auto check = [&](int aX) {
			if (problem.empty())
				problem = CheckIntDivision(aX, divisor);
			return aX;
		};
		(void)Map(aA.Get<V>(), check);
		if (!problem.empty())
			return aNode.FailFormatted(problem);
		// For example, (7, -9) / 2 gives (3, -4), while (5, 1) / 0 fails with DivisionByZero and
		// leaves Result as it was.
		return WriteAndFinish(aNode, "Result", Map(aA.Get<V>(), [divisor](int aX) { return aX / divisor; }));
	}

	ScriptGraphNodeResult NotHandled(ScriptGraphNode& aNode) { return aNode.FailFormatted(NodeMessages::NotHandled); }
	ScriptGraphNodeResult DifferentTypes(ScriptGraphNode& aNode) { return aNode.FailFormatted(NodeMessages::DifferentTypes); }

	// Shared body of the nodes whose two inputs take one type: reads them,
	// checks they agree, and hands the type to aCompute. The pins are named or
	// slots. The first operand is copied before the second is read, since
	// reading that may run the first one's pure source again.
	template <class... Types, class Pin, class F>
	ScriptGraphNodeResult ExecuteSameType(ScriptGraphNode& aNode, Pin aFirst, Pin aSecond, F aCompute)
	{
		const ScriptGraphValue* a = aNode.PeekWildcardPinData(aFirst);
		if (a == nullptr)
			return ScriptGraphNodeResult::Failure();
		// This is the first operand's type entry. The second operand must have the identical
		// entry, so a float and an int do not mix.
		const ScriptGraphTypeEntry* type = a->GetEntry();
		// Reads the second operand; null when it failed or is of another type.
		std::optional<ScriptGraphNodeResult> failure;
		const auto readSecond = [&]() -> const ScriptGraphValue* {
			const ScriptGraphValue* b = aNode.PeekWildcardPinData(aSecond);
			if (b == nullptr)
				failure = ScriptGraphNodeResult::Failure();
			else if (b->GetEntry() != type)
				failure = DifferentTypes(aNode);
			return failure ? nullptr : b;
		};
		const Result result = Dispatch<Types...>(*a, [&](auto aTag) -> Result {
			using T = typename decltype(aTag)::type;
			const T first = a->Get<T>();
			const ScriptGraphValue* b = readSecond();
			if (b == nullptr)
				return failure;
			return aCompute(first, b->Get<T>());
		});
		if (result)
			return *result;
		// No listed type matched, so the second operand is still read; a failed read or a type
		// mismatch is reported before NotHandled.
		return readSecond() == nullptr ? *failure : NotHandled(aNode);
	}

	template <class... Types, class Pin, class F>
	ScriptGraphNodeResult ExecuteUnary(ScriptGraphNode& aNode, Pin aInput, Pin aResult, F aCompute)
	{
		const ScriptGraphValue* a = aNode.PeekWildcardPinData(aInput);
		if (a == nullptr)
			return ScriptGraphNodeResult::Failure();
		// The result is written in the input's own type; for example, Square of an int stays an
		// int.
		const Result result = Dispatch<Types...>(*a, [&](auto aTag) {
			using T = typename decltype(aTag)::type;
			return WriteAndFinish(aNode, aResult, aCompute(a->Get<T>()));
		});
		return result ? *result : NotHandled(aNode);
	}
}

SGNode_MathPI::SGNode_MathPI()
{
	AddDataPin("Result", typeid(float), Out, true);
	// Result holds pi as a float from construction on; the node has no inputs.
	SetPinValue("Result", 3.14159274f);
}

SGNode_MathAdd::SGNode_MathAdd() { AddBinaryPins(*this, VectorAndStringTypes()); }
SGNode_MathSubtract::SGNode_MathSubtract() { AddBinaryPins(*this, VectorTypes()); }
SGNode_MathMultiply::SGNode_MathMultiply() { AddBinaryPins(*this, VectorTypes()); }
SGNode_MathDivide::SGNode_MathDivide() { AddBinaryPins(*this, VectorTypes()); }
SGNode_MathMin::SGNode_MathMin() { AddBinaryPins(*this, NodeNumberTypes()); }
SGNode_MathMax::SGNode_MathMax() { AddBinaryPins(*this, NodeNumberTypes()); }
SGNode_MathSquare::SGNode_MathSquare() { AddUnaryPins(*this); }
SGNode_MathCube::SGNode_MathCube() { AddUnaryPins(*this); }
SGNode_MathAbs::SGNode_MathAbs() { AddUnaryPins(*this); }

SGNode_MathPow::SGNode_MathPow()
{
	// Base and Exponent each take any number type, but ExecuteSameType needs them to match, so 2
	// with 0.5f fails with DifferentTypes.
	AddWildcardPin("Base", In, false, NodeNumberTypes(), typeid(std::nullptr_t));
	AddWildcardPin("Exponent", In, false, NodeNumberTypes(), typeid(std::nullptr_t));
	AddWildcardPin("Result", Out, true, NodeNumberTypes(), typeid(std::nullptr_t));
}

SGNode_MathLerp::SGNode_MathLerp()
{
	AddWildcardPin("Start", In, false, FloatVectorTypes(), typeid(std::nullptr_t));
	AddWildcardPin("End", In, false, FloatVectorTypes(), typeid(std::nullptr_t));
	AddDataPin("T", typeid(float), In, false);
	AddWildcardPin("Result", Out, true, FloatVectorTypes(), typeid(std::nullptr_t));
}

SGNode_MathDirectionToEuler::SGNode_MathDirectionToEuler()
{
	AddDataPin("Direction", typeid(Vector3<float>), In, false);
	AddDataPin("Euler", typeid(Vector3<float>), Out, false);
}

ScriptGraphNodeResult SGNode_MathAdd::Execute()
{
	// This type list must cover the Add pin set, or an allowed type would fall through to
	// NotHandled.
	return ExecuteSameType<float, int, std::string, Vector2<float>, Vector2<int>, Vector3<float>, Vector3<int>, Vector4<float>, Vector4<int>>(
		*this, myA, myB, [this](const auto& aA, const auto& aB) { return WriteAndFinish(*this, myResult, AddAny(aA, aB)); });
}

ScriptGraphNodeResult SGNode_MathSubtract::Execute()
{
	return ExecuteSameType<float, int, Vector2<float>, Vector2<int>, Vector3<float>, Vector3<int>, Vector4<float>, Vector4<int>>(
		*this, myA, myB, [this](const auto& aA, const auto& aB) { return WriteAndFinish(*this, myResult, SubtractAny(aA, aB)); });
}

ScriptGraphNodeResult SGNode_MathMultiply::Execute()
{
	ScriptGraphValue a;
	ScriptGraphValue b;
	if (!ReadPair(*this, myA, myB, a, b))
		return ScriptGraphNodeResult::Failure();
	// The vector-by-scalar forms come before the same-type check, so Vector3<float> times float
	// passes although the types differ. Vector3<int> times float matches none of them and reaches
	// DifferentTypes.
	for (const auto& scale : { &TryScale<Vector2<float>, float>, &TryScale<Vector3<float>, float>, &TryScale<Vector4<float>, float>,
			 &TryScale<Vector2<int>, int>, &TryScale<Vector3<int>, int>, &TryScale<Vector4<int>, int> })
	{
		if (const Result result = scale(*this, a, b))
			return *result;
	}
	if (a.GetEntry() != b.GetEntry())
		return DifferentTypes(*this);
	// Two vectors of one type have no product here: they reach NotHandled.
	const Result result = Dispatch<float, int>(a, [&](auto aTag) {
		using T = typename decltype(aTag)::type;
		return WriteAndFinish(*this, myResult, Multiply(a.Get<T>(), b.Get<T>()));
	});
	return result ? *result : NotHandled(*this);
}

ScriptGraphNodeResult SGNode_MathDivide::Execute()
{
	ScriptGraphValue a;
	ScriptGraphValue b;
	if (!ReadPair(*this, myA, myB, a, b))
		return ScriptGraphNodeResult::Failure();
	// As with multiply, the vector-by-scalar forms come first. Only the vector may be the
	// numerator, so float / Vector2<float> reaches DifferentTypes.
	for (const auto& divide : { &TryDivideFloatVector<Vector2<float>>, &TryDivideFloatVector<Vector3<float>>, &TryDivideFloatVector<Vector4<float>>,
			 &TryDivideIntVector<Vector2<int>>, &TryDivideIntVector<Vector3<int>>, &TryDivideIntVector<Vector4<int>> })
	{
		if (const Result result = divide(*this, a, b))
			return *result;
	}
	if (a.GetEntry() != b.GetEntry())
		return DifferentTypes(*this);
	if (a.Holds<float>())
		return WriteAndFinish(*this, myResult, a.Get<float>() / b.Get<float>());
	if (a.Holds<int>())
	{
		// The order matches the int vectors: first the missing pin, then a zero divisor or
		// overflow, then the truncating division.
		if (!HasPin(myResult))
			return FailFormatted(NodeMessages::SetPinMissing, "Result");
		const std::string_view problem = CheckIntDivision(a.Get<int>(), b.Get<int>());
		if (!problem.empty())
			return FailFormatted(problem);
		return WriteAndFinish(*this, myResult, a.Get<int>() / b.Get<int>());
	}
	return NotHandled(*this);
}

ScriptGraphNodeResult SGNode_MathPow::Execute()
{
	return ExecuteSameType<float, int>(*this, myBase, myExponent, [this](auto aBase, auto aExponent) {
		// For example, float pow(2, 0.5) gives about 1.41421. Int pow(2, -1) is 0.5 in double and
		// truncates to 0, and pow(2, 40) saturates to the int maximum.
		if constexpr (std::is_same_v<decltype(aBase), float>)
			return WriteAndFinish(*this, myResult, std::pow(aBase, aExponent));
		else // computed in double; the int keeps the truncated power, saturated to the int range
			return WriteAndFinish(*this, myResult, NodeMath::TruncateToInt(std::pow(static_cast<double>(aBase), static_cast<double>(aExponent))));
	});
}

ScriptGraphNodeResult SGNode_MathMin::Execute()
{
	// Ties and unordered values return A, since both comparisons with NaN are false: Min(NaN, 1)
	// is NaN but Min(1, NaN) is 1.
	return ExecuteSameType<float, int>(*this, myA, myB, [this](auto aA, auto aB) { return WriteAndFinish(*this, myResult, aB < aA ? aB : aA); });
}

ScriptGraphNodeResult SGNode_MathMax::Execute()
{
	// Mirrors Min: A is returned unless A < B holds, so Max(2, 2) returns A and a NaN in B is
	// passed over.
	return ExecuteSameType<float, int>(*this, myA, myB, [this](auto aA, auto aB) { return WriteAndFinish(*this, myResult, aA < aB ? aB : aA); });
}

ScriptGraphNodeResult SGNode_MathSquare::Execute()
{
	// Int squares and cubes wrap through Multiply, so 50000 * 50000 overflows int and gives the
	// wrapped value.
	return ExecuteUnary<float, int>(*this, myA, myResult, [](auto aA) { return Multiply(aA, aA); });
}

ScriptGraphNodeResult SGNode_MathCube::Execute()
{
	return ExecuteUnary<float, int>(*this, myA, myResult, [](auto aA) { return Multiply(Multiply(aA, aA), aA); });
}

ScriptGraphNodeResult SGNode_MathAbs::Execute()
{
	return ExecuteUnary<float, int>(*this, myA, myResult, [](auto aA) {
		if constexpr (std::is_same_v<decltype(aA), float>)
			return 0.0f > aA ? aA * -1.0f : aA; // keeps -0 and NaN as they are
		else
			return aA < 0 ? NodeMath::WrapNegate(aA) : aA;
	});
}

ScriptGraphNodeResult SGNode_MathLerp::Execute()
{
	ScriptGraphValue start;
	ScriptGraphValue end;
	float t = 0.0f;
	if (!ReadPair(*this, myStart, myEnd, start, end) || !GetPinData(myT, t))
		return ScriptGraphNodeResult::Failure();
	// Start and End must hold one type, while T is a plain float, so a vector lerps each component
	// with the same T.
	if (start.GetEntry() != end.GetEntry())
		return DifferentTypes(*this);
	// Computes start + (end - start) * t with no clamping of t: Start 0, End 10 and T 2 give 20,
	// and T -0.5 gives -5.
	const auto lerp = [t](float aStart, float aEnd) {
		const float difference = aEnd - aStart;
		const float scaled = difference * t;
		return scaled + aStart;
	};
	const Result result = Dispatch<float, Vector2<float>, Vector3<float>, Vector4<float>>(start, [&](auto aTag) {
		using T = typename decltype(aTag)::type;
		if constexpr (std::is_same_v<T, float>)
			return WriteAndFinish(*this, myResult, lerp(start.Get<float>(), end.Get<float>()));
		else
			return WriteAndFinish(*this, myResult, Zip(start.Get<T>(), end.Get<T>(), lerp));
	});
	return result ? *result : NotHandled(*this);
}

ScriptGraphNodeResult SGNode_MathDirectionToEuler::Execute()
{
	Vector3<float> direction;
	if (!GetPinData(myDirection, direction))
		return ScriptGraphNodeResult::Failure();
	if (!HasPin(myEuler))
		return FailFormatted(NodeMessages::SetPinMissing, "Euler");
	// The squared length is compared against a small threshold; a near-zero direction skips
	// normalising, and unit keeps its default value.
	const float lengthSqr = direction.y * direction.y + direction.x * direction.x + direction.z * direction.z;
	Vector3<float> unit;
	if (lengthSqr > 1.1920929e-7f)
	{
		const float reciprocal = 1.0f / std::sqrt(lengthSqr);
		unit = { direction.x * reciprocal, direction.y * reciprocal, direction.z * reciprocal };
	}
	// Pitch is asin(-y), yaw is atan2(x, z) and roll is always 0. So (0, 0, 5) gives (0, 0, 0),
	// (1, 0, 0) gives a yaw of pi/2, and (0, 1, 0) gives a pitch of -pi/2.
	const Vector3<float> euler(std::asin(-unit.y), std::atan2(unit.x, unit.z), 0.0f);
	return WriteAndFinish(*this, myEuler, euler);
}
