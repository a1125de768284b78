/*
 * Implements the boolean nodes. Each constructor adds bool pins named like the header's slots.
 * Each Execute reads its inputs through those slots, applies one of three two-argument functions
 * and writes a bool Result before finishing. NOT takes its own path with a single input.
 */
#include <Korvel/scripting/Nodes/BooleanNodes.h>

#include <Korvel/scripting/Nodes/NodeCommon.h>

namespace
{
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;

	// These pins use the same names as the header's slots, A, B and Result, so the slots refer to
	// these pins.
	void AddBinaryPins(ScriptGraphNode& aNode)
	{
		aNode.AddDataPin("A", typeid(bool), In, true);
		aNode.AddDataPin("B", typeid(bool), In, true);
		aNode.AddDataPin("Result", typeid(bool), Out, true);
	}

	// Operation arrives as a function pointer. Its return is cast to bool before storing, so the
	// Result pin is given a bool value.
	template <class Operation>
	ScriptGraphNodeResult ExecuteBinary(ScriptGraphNode& aNode, ScriptGraphPinSlot aA, ScriptGraphPinSlot aB, ScriptGraphPinSlot aResult, Operation aOperation)
	{
		bool a = false;
		bool b = false;
		// Both reads always happen: each may evaluate (and report) its source.
		const bool readA = aNode.ReadInputValue(aA, a);
		const bool readB = aNode.ReadInputValue(aB, b);
		if (!readA || !readB)
			return aNode.Fail(NodeMessages::ReadInput);
		aNode.SetPinValue(aResult, static_cast<bool>(aOperation(a, b)));
		return aNode.Finish();
	}

	bool And(bool aA, bool aB) { return aA && aB; }
	bool Or(bool aA, bool aB) { return aA || aB; }
	// Xor is written as inequality: it is true for (true, false) and (false, true), and false when
	// both inputs match.
	bool Xor(bool aA, bool aB) { return aA != aB; }
}

SGNode_BooleanAND::SGNode_BooleanAND() { AddBinaryPins(*this); }
SGNode_BooleanOR::SGNode_BooleanOR() { AddBinaryPins(*this); }
SGNode_BooleanXOR::SGNode_BooleanXOR() { AddBinaryPins(*this); }
SGNode_BooleanNAND::SGNode_BooleanNAND() { AddBinaryPins(*this); }
SGNode_BooleanNOR::SGNode_BooleanNOR() { AddBinaryPins(*this); }
SGNode_BooleanXNOR::SGNode_BooleanXNOR() { AddBinaryPins(*this); }

SGNode_BooleanNOT::SGNode_BooleanNOT()
{
	AddDataPin("A", typeid(bool), In, true);
	AddDataPin("Result", typeid(bool), Out, true);
}

ScriptGraphNodeResult SGNode_BooleanAND::Execute() { return ExecuteBinary(*this, myA, myB, myResult, &And); }
ScriptGraphNodeResult SGNode_BooleanOR::Execute() { return ExecuteBinary(*this, myA, myB, myResult, &Or); }
ScriptGraphNodeResult SGNode_BooleanXOR::Execute() { return ExecuteBinary(*this, myA, myB, myResult, &Xor); }
ScriptGraphNodeResult SGNode_BooleanNAND::Execute() { return ExecuteBinary(*this, myA, myB, myResult, &And); }
ScriptGraphNodeResult SGNode_BooleanNOR::Execute() { return ExecuteBinary(*this, myA, myB, myResult, &Or); }
ScriptGraphNodeResult SGNode_BooleanXNOR::Execute() { return ExecuteBinary(*this, myA, myB, myResult, &Xor); }

// If A cannot be read, the node fails before Result is touched, so this call writes nothing to
// Result.
ScriptGraphNodeResult SGNode_BooleanNOT::Execute()
{
	bool a = false;
	if (!ReadInputValue(myA, a))
		return Fail(NodeMessages::ReadInput);
	SetPinValue(myResult, !a);
	return Finish();
}
