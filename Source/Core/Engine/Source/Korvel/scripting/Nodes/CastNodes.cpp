/*
 * Implements the cast nodes. Wildcard inputs limit which types a graph may connect. Each Execute
 * peeks at or copies the incoming value, tests its held type in turn and writes the converted
 * value through WriteAndFinish. The vector maker and breaker map the slots X, Y, Z and W onto as
 * many components as the Vector pin's type has. The angle nodes scale one float by pi over 180 or
 * by its inverse.
 */
#include <Korvel/scripting/Nodes/CastNodes.h>

#include <Korvel/scripting/Nodes/NodeMath.h>
#include <Korvel/scripting/Nodes/NodeCommon.h>
#include <Korvel/scripting/ScriptGraphText.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <fmt/format.h>

#include <string>

namespace
{
	using namespace CommonUtilities;
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	// Both angle conversions use this single-precision pi, so converting one way and back cancels
	// out up to float rounding.
	constexpr float PiFloat = 3.14159265358979f;

	// Formatted as an empty replacement field formats a float: the shortest
	// text that reads back the same, fixed unless scientific is shorter.
	std::string Text(float aValue) { return ScriptGraphFloatToText(aValue); }
	// Ints print as plain decimals; for example, -42 gives "-42".
	std::string Text(int aValue) { return fmt::format("{}", aValue); }

	// The vector overloads format each component with the scalar Text for T, so Vector3<int>(1, 2,
	// 3) gives "(1, 2, 3)".
	template <class T>
	std::string Text(const Vector2<T>& aValue) { return fmt::format("({}, {})", Text(aValue.x), Text(aValue.y)); }
	template <class T>
	std::string Text(const Vector3<T>& aValue) { return fmt::format("({}, {}, {})", Text(aValue.x), Text(aValue.y), Text(aValue.z)); }
	template <class T>
	std::string Text(const Vector4<T>& aValue)
	{
		return fmt::format("({}, {}, {}, {})", Text(aValue.x), Text(aValue.y), Text(aValue.z), Text(aValue.w));
	}

	// TryText succeeds only when the value holds exactly T. Callers chain these tests, so the
	// first held type produces the text and short-circuiting skips the rest.
	template <class T>
	bool TryText(const ScriptGraphValue& aValue, std::string& aOut)
	{
		if (!aValue.Holds<T>())
			return false;
		aOut = Text(aValue.Get<T>());
		return true;
	}

	// Writes the components the vector has to the pins X, Y, Z, W.
	template <class Vector>
	ScriptGraphNodeResult WriteComponents(ScriptGraphNode& aNode, const ScriptGraphPinSlot* aPins, const Vector& aVector)
	{
		// A failed set returns a bare Failure with no message, and components already written are
		// not undone.
		if (!aNode.SetPinData(aPins[0], aVector.x) || !aNode.SetPinData(aPins[1], aVector.y))
			return ScriptGraphNodeResult::Failure();
		// The requires-expression is decided at compile time, so for a Vector2 the Z and W
		// branches are discarded and those pins are left untouched.
		if constexpr (requires { aVector.z; })
		{
			if (!aNode.SetPinData(aPins[2], aVector.z))
				return ScriptGraphNodeResult::Failure();
		}
		if constexpr (requires { aVector.w; })
		{
			if (!aNode.SetPinData(aPins[3], aVector.w))
				return ScriptGraphNodeResult::Failure();
		}
		return aNode.Finish();
	}

	// Reads the components the vector has, in the order X, Y, Z, W.
	bool ReadComponents(ScriptGraphNode& aNode, const ScriptGraphPinSlot* aPins, float* aOut, int aCount)
	{
		// Only slots 0 to aCount-1 are read, so a Vector2 never reads Z or W. The first failed
		// read stops the loop and returns false.
		for (int i = 0; i < aCount; ++i)
		{
			if (!aNode.GetPinData(aPins[i], aOut[i]))
				return false;
		}
		return true;
	}
}

SGNode_CastsToString::SGNode_CastsToString()
{
	// The list includes bool although no Text overload takes bool; Execute handles bool itself
	// before trying Text.
	AddWildcardPin("A", In, true,
		{ typeid(float), typeid(int), typeid(bool), typeid(Vector2<float>), typeid(Vector2<int>), typeid(Vector3<float>),
			typeid(Vector3<int>), typeid(Vector4<float>), typeid(Vector4<int>) },
		typeid(std::nullptr_t));
	AddDataPin("Result", typeid(std::string), Out, true);
}

SGNode_CastsToInteger::SGNode_CastsToInteger()
{
	// Only float and bool may feed To Integer, since an int needs no conversion.
	AddWildcardPin("A", In, true, { typeid(float), typeid(bool) }, typeid(std::nullptr_t));
	AddDataPin("Result", typeid(int), Out, true);
}

SGNode_CastsToFloat::SGNode_CastsToFloat()
{
	AddWildcardPin("A", In, true, { typeid(int), typeid(bool) }, typeid(std::nullptr_t));
	AddDataPin("Result", typeid(float), Out, true);
}

SGNode_CastsMakeVectorF::SGNode_CastsMakeVectorF()
{
	// All four component inputs always exist, but Execute reads only as many as the output vector
	// has.
	for (const char* name : { "X", "Y", "Z", "W" })
		AddDataPin(name, typeid(float), In, false);
	AddWildcardPin("Vector", Out, false, { typeid(Vector2<float>), typeid(Vector3<float>), typeid(Vector4<float>) }, typeid(std::nullptr_t));
}

SGNode_CastsBreakVectorF::SGNode_CastsBreakVectorF()
{
	AddWildcardPin("Vector", In, false, { typeid(Vector2<float>), typeid(Vector3<float>), typeid(Vector4<float>) }, typeid(std::nullptr_t));
	for (const char* name : { "X", "Y", "Z", "W" })
		AddDataPin(name, typeid(float), Out, false);
}

SGNode_CastsDegToRad::SGNode_CastsDegToRad()
{
	AddDataPin("Deg", typeid(float), In, false);
	AddDataPin("Rad", typeid(float), Out, false);
}

SGNode_CastsRadToDeg::SGNode_CastsRadToDeg()
{
	AddDataPin("Rad", typeid(float), In, false);
	AddDataPin("Deg", typeid(float), Out, false);
}

ScriptGraphNodeResult SGNode_CastsToString::Execute()
{
	// A null peek returns a Failure that carries no message from this node.
	const ScriptGraphValue* input = PeekWildcardPinData(myA);
	if (input == nullptr)
		return ScriptGraphNodeResult::Failure();
	const ScriptGraphValue& a = *input;
	std::string text;
	// bool is tested before the Text chain because it prints as "true" or "false" rather than as a
	// number.
	if (a.Holds<bool>())
		text = a.Get<bool>() ? "true" : "false";
	else if (!TryText<float>(a, text) && !TryText<int>(a, text) && !TryText<Vector2<float>>(a, text)
		&& !TryText<Vector2<int>>(a, text) && !TryText<Vector3<float>>(a, text) && !TryText<Vector3<int>>(a, text)
		&& !TryText<Vector4<float>>(a, text) && !TryText<Vector4<int>>(a, text))
		return FailFormatted(NodeMessages::NotHandled);
	return WriteAndFinish(*this, myResult, text);
}

ScriptGraphNodeResult SGNode_CastsToInteger::Execute()
{
	const ScriptGraphValue* input = PeekWildcardPinData(myA);
	if (input == nullptr)
		return ScriptGraphNodeResult::Failure();
	const ScriptGraphValue& a = *input;
	// NaN and floats beyond the int range get a defined int (see NodeMath).
	if (a.Holds<float>())
		return WriteAndFinish(*this, myResult, NodeMath::TruncateToInt(a.Get<float>()));
	if (a.Holds<bool>())
		return WriteAndFinish(*this, myResult, a.Get<bool>() ? 1 : 0);
	return FailFormatted(NodeMessages::NotHandled);
}

ScriptGraphNodeResult SGNode_CastsToFloat::Execute()
{
	const ScriptGraphValue* input = PeekWildcardPinData(myA);
	if (input == nullptr)
		return ScriptGraphNodeResult::Failure();
	const ScriptGraphValue& a = *input;
	// Ints above 2^24 in magnitude may round to a nearby float; for example, 16777217 becomes
	// 16777216.
	if (a.Holds<int>())
		return WriteAndFinish(*this, myResult, static_cast<float>(a.Get<int>()));
	if (a.Holds<bool>())
		return WriteAndFinish(*this, myResult, a.Get<bool>() ? 1.0f : 0.0f);
	return FailFormatted(NodeMessages::NotHandled);
}

ScriptGraphNodeResult SGNode_CastsMakeVectorF::Execute()
{
	// "Vector" is this node's output: reading it only tells its current type.
	ScriptGraphValue vector;
	if (!GetWildcardPinData(myVector, vector))
		return ScriptGraphNodeResult::Failure();
	float c[4] = {};
	// The type resolved for Vector decides how many components are read. A Vector3 reads X, Y and
	// Z and ignores W.
	if (vector.Holds<Vector2<float>>())
		return ReadComponents(*this, myComponents, c, 2) ? WriteAndFinish(*this, myVector, Vector2<float>(c[0], c[1])) : ScriptGraphNodeResult::Failure();
	if (vector.Holds<Vector3<float>>())
		return ReadComponents(*this, myComponents, c, 3) ? WriteAndFinish(*this, myVector, Vector3<float>(c[0], c[1], c[2])) : ScriptGraphNodeResult::Failure();
	if (vector.Holds<Vector4<float>>())
		return ReadComponents(*this, myComponents, c, 4) ? WriteAndFinish(*this, myVector, Vector4<float>(c[0], c[1], c[2], c[3])) : ScriptGraphNodeResult::Failure();
	return FailFormatted(NodeMessages::NotHandled);
}

ScriptGraphNodeResult SGNode_CastsBreakVectorF::Execute()
{
	ScriptGraphValue vector;
	if (!GetWildcardPinData(myVector, vector))
		return ScriptGraphNodeResult::Failure();
	if (vector.Holds<Vector2<float>>())
		return WriteComponents(*this, myComponents, vector.Get<Vector2<float>>());
	if (vector.Holds<Vector3<float>>())
		return WriteComponents(*this, myComponents, vector.Get<Vector3<float>>());
	if (vector.Holds<Vector4<float>>())
		return WriteComponents(*this, myComponents, vector.Get<Vector4<float>>());
	return FailFormatted(NodeMessages::NotHandled);
}

ScriptGraphNodeResult SGNode_CastsDegToRad::Execute()
{
	float degrees = 0.0f;
	if (!GetPinData(myDegrees, degrees))
		return ScriptGraphNodeResult::Failure();
	// The multiplication comes before the division. For example, 90 degrees gives 90 * 3.14159265f
	// = 282.74334, then / 180 = 1.5707963 radians.
	const float product = degrees * PiFloat;
	return WriteAndFinish(*this, myRadians, product / 180.0f);
}

ScriptGraphNodeResult SGNode_CastsRadToDeg::Execute()
{
	float radians = 0.0f;
	if (!GetPinData(myRadians, radians))
		return ScriptGraphNodeResult::Failure();
	// This is the same scale in reverse order: 3.14159265 radians gives 565.48668, and dividing by
	// PiFloat gives 180 degrees.
	const float product = radians * 180.0f;
	return WriteAndFinish(*this, myDegrees, product / PiFloat);
}
