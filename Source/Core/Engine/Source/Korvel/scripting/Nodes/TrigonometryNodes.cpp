/*
 * Implements the trigonometry nodes on float pins. Cos and Sin take radians, and CosD and SinD
 * first turn degrees into radians. Atan2 gives radians and Atan2D gives degrees. Two helpers share
 * the work: each reads its inputs through pin slots, fails with SetPinMissing when the node has no
 * Result pin, and otherwise writes the computed value and finishes.
 */
#include <Korvel/scripting/Nodes/TrigonometryNodes.h>

#include <Korvel/scripting/Nodes/NodeCommon.h>

#include <cmath>

namespace
{
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	constexpr float PiFloat = 3.14159265358979f;
	// 180 / PiFloat rounded to float: one unit in the last place below the float
	// nearest to 180 / pi, so Atan2D of (1, 0) is exactly 90.
	constexpr float DegreesPerRadian = 57.2957763671875f;

	void AddAnglePins(ScriptGraphNode& aNode)
	{
		aNode.AddDataPin("Angle", typeid(float), In, true);
		aNode.AddDataPin("Result", typeid(float), Out, true);
	}

	void AddAtan2Pins(ScriptGraphNode& aNode)
	{
		aNode.AddDataPin("A", typeid(float), In, true);
		aNode.AddDataPin("B", typeid(float), In, true);
		aNode.AddDataPin("Result", typeid(float), Out, true);
	}

	float DegreesToRadians(float aDegrees)
	{
		// The product with PiFloat is taken before dividing by 180: 90 degrees becomes 90 *
		// PiFloat / 180, about 1.5708 radians.
		const float product = aDegrees * PiFloat;
		return product / 180.0f;
	}

	template <class Function>
	ScriptGraphNodeResult ExecuteAngle(ScriptGraphNode& aNode, ScriptGraphPinSlot aAngle, ScriptGraphPinSlot aResult, Function aFunction)
	{
		float angle = 0.0f;
		if (!aNode.GetPinData(aAngle, angle))
			return ScriptGraphNodeResult::Failure();
		// The Result check comes after the read, so a failed read reports its own failure first.
		// "Result" fills the pin-name placeholder of SetPinMissing.
		if (!aNode.HasPin(aResult))
			return aNode.FailFormatted(NodeMessages::SetPinMissing, "Result");
		return WriteAndFinish(aNode, aResult, aFunction(angle));
	}

	template <class Function>
	ScriptGraphNodeResult ExecuteAtan2(ScriptGraphNode& aNode, ScriptGraphPinSlot aA, ScriptGraphPinSlot aB, ScriptGraphPinSlot aResult, Function aFunction)
	{
		float a = 0.0f;
		float b = 0.0f;
		if (!aNode.GetPinData(aA, a) || !aNode.GetPinData(aB, b))
			return ScriptGraphNodeResult::Failure();
		if (!aNode.HasPin(aResult))
			return aNode.FailFormatted(NodeMessages::SetPinMissing, "Result");
		return WriteAndFinish(aNode, aResult, aFunction(a, b));
	}
}

SGNode_MathCos::SGNode_MathCos() { AddAnglePins(*this); }
SGNode_MathSin::SGNode_MathSin() { AddAnglePins(*this); }
SGNode_MathAtan2::SGNode_MathAtan2() { AddAtan2Pins(*this); }
SGNode_MathCosD::SGNode_MathCosD() { AddAnglePins(*this); }
SGNode_MathSinD::SGNode_MathSinD() { AddAnglePins(*this); }
SGNode_MathAtan2D::SGNode_MathAtan2D() { AddAtan2Pins(*this); }

ScriptGraphNodeResult SGNode_MathCos::Execute()
{
	return ExecuteAngle(*this, myAngle, myResult, [](float aAngle) { return std::cos(aAngle); });
}

ScriptGraphNodeResult SGNode_MathSin::Execute()
{
	return ExecuteAngle(*this, myAngle, myResult, [](float aAngle) { return std::sin(aAngle); });
}

ScriptGraphNodeResult SGNode_MathAtan2::Execute()
{
	// A is passed first, as std::atan2's y, and B as its x: A 1 and B 0 give about 1.5708.
	return ExecuteAtan2(*this, myA, myB, myResult, [](float aA, float aB) { return std::atan2(aA, aB); });
}

ScriptGraphNodeResult SGNode_MathCosD::Execute()
{
	return ExecuteAngle(*this, myAngle, myResult, [](float aAngle) { return std::cos(DegreesToRadians(aAngle)); });
}

ScriptGraphNodeResult SGNode_MathSinD::Execute()
{
	return ExecuteAngle(*this, myAngle, myResult, [](float aAngle) { return std::sin(DegreesToRadians(aAngle)); });
}

ScriptGraphNodeResult SGNode_MathAtan2D::Execute()
{
	// The radian result is scaled by DegreesPerRadian, so A 1 and B -1 give about 135.
	return ExecuteAtan2(*this, myA, myB, myResult, [](float aA, float aB) { return std::atan2(aA, aB) * DegreesPerRadian; });
}
