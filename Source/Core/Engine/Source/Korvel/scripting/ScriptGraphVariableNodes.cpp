/*
 * Runs the nodes that read and write one variable. BindVariable must run first: it retypes and
 * renames the data pins, then refreshes the pin slots. The Get node copies the variable into its
 * output pin. The Set node copies the resolved input into the variable, mirrors it to the output
 * pin, and then leaves through its Output exec pin.
 */
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

#include <fmt/format.h>

#include <vector>

VariableNode::VariableNode()
{
	AddFlags(ScriptGraphNodeFlags::Variable);
}

ScriptGraphNodeResult VariableNode::DoOperation(std::uint32_t aEnteredPin, bool aResumed)
{
	// A graph file may hold a variable node naming no variable; running it
	// fails instead of touching a variable that is not there.
	if (myVariable == nullptr)
		return Fail("Variable node is not bound to a variable!");
	return ScriptGraphNode::DoOperation(aEnteredPin, aResumed);
}

void VariableNode::BindVariable(ScriptGraphVariable* aVariable)
{
	SCRIPT_GRAPH_REQUIRE(aVariable != nullptr, "BindVariable with no variable");
	myVariable = aVariable;
	// Pin ids are collected first, so no pin is renamed while GetPins is being iterated.
	std::vector<std::uint32_t> dataPins;
	for (const auto& [id, pin] : GetPins())
	{
		if (pin.IsData())
			dataPins.push_back(id);
	}
	for (const std::uint32_t id : dataPins)
	{
		ScriptGraphPin& pin = GetPinById(id);
		// The data pins take the variable's type so that CopyTo, which needs matching types, can
		// move values between a pin and the variable.
		pin.SetValueType(*aVariable->GetType()->myType);
		if (pin.IsOutput())
		{
			myGetPinName = fmt::format("Get {}", aVariable->GetName());
			RenamePin(id, myGetPinName);
		}
		else
		{
			mySetPinName = fmt::format("Set {}", aVariable->GetName());
			RenamePin(id, mySetPinName);
		}
	}
	// The slots are declared again now that the names are set; the member initializers declared
	// them while the names were still empty. For a variable "Health" the names become "Get Health"
	// and "Set Health".
	myGetPin = DeclarePinSlot(myGetPinName);
	mySetPin = DeclarePinSlot(mySetPinName);
}

void VariableNode::WriteVariableToPin(std::string_view aPinName)
{
	ScriptGraphPin* pin = FindPin(aPinName);
	if (pin == nullptr || myVariable == nullptr)
		return;
	// CopyTo's result is ignored, so a pin of another type is left as it was.
	myVariable->GetValue().CopyTo(pin->GetValue());
}

void VariableNode::WriteVariableToPin(ScriptGraphPinSlot aPin)
{
	ScriptGraphPin* pin = FindPin(aPin);
	if (pin == nullptr || myVariable == nullptr)
		return;
	myVariable->GetValue().CopyTo(pin->GetValue());
}

SGNode_GetVariable::SGNode_GetVariable()
{
	AddFlags(ScriptGraphNodeFlags::NoExecPins);
	// The pin starts with the Null type and takes a real type only in BindVariable.
	AddDataPin("VAR-OUT", typeid(std::nullptr_t), ScriptGraphPinDirection::Output, false);
}

ScriptGraphNodeResult SGNode_GetVariable::Execute()
{
	WriteVariableToPin(GetGetPin());
	return Finish();
}

SGNode_SetVariable::SGNode_SetVariable()
{
	AddExecPin("Input", ScriptGraphPinDirection::Input, false);
	AddExecPin("Output", ScriptGraphPinDirection::Output, false);
	AddDataPin("VAR-IN", typeid(std::nullptr_t), ScriptGraphPinDirection::Input, false);
	AddDataPin("VAR-OUT", typeid(std::nullptr_t), ScriptGraphPinDirection::Output, false);
}

ScriptGraphNodeResult SGNode_SetVariable::Execute()
{
	ScriptGraphPin* set = FindPin(GetSetPin());
	const ScriptGraphPin* source = set != nullptr ? ResolvePin(*set) : nullptr;
	// Fails when the Set pin is missing or resolves to nothing, when no variable is bound, or when
	// the source's type differs from the variable's.
	if (source == nullptr || GetVariable() == nullptr || !source->GetValue().CopyTo(GetVariable()->GetValue()))
		return Fail("Failed to read pin value!");
	// The output pin is refreshed so that later readers see the newly written value.
	WriteVariableToPin(GetGetPin());
	return ExitViaPin(myOutput, ScriptGraphNodeResult::Code::Finished);
}
