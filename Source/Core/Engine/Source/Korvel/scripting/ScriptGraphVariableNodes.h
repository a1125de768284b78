#pragma once
// Nodes that read and write one graph variable, bound by the loader.
#include <Korvel/scripting/ScriptGraphNode.h>
#include <Korvel/scripting/ScriptGraphVariable.h>

#include <string>

class VariableNode : public ScriptGraphNode
{
public:
	VariableNode();

	std::string_view GetCategory() const override { return "Variables"; }
	ScriptGraphNodeKind GetNodeKind() const override { return ScriptGraphNodeKind::Variable; }
	ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed) override;

	// Retypes the data pins to the variable's type and names them
	// "Get <name>" (output) and "Set <name>" (input).
	void BindVariable(ScriptGraphVariable* aVariable);
	void WriteVariableToPin(std::string_view aPinName);

	ScriptGraphVariable* GetVariable() const { return myVariable; }
	const std::string& GetGetPinName() const { return myGetPinName; }
	const std::string& GetSetPinName() const { return mySetPinName; }

protected:
	// The pins of the names above, for the node's own runs.
	ScriptGraphPinSlot GetGetPin() const { return myGetPin; }
	ScriptGraphPinSlot GetSetPin() const { return mySetPin; }
	void WriteVariableToPin(ScriptGraphPinSlot aPin);

private:
	ScriptGraphVariable* myVariable = nullptr;
	std::string myGetPinName;
	std::string mySetPinName;
	ScriptGraphPinSlot myGetPin = DeclarePinSlot(myGetPinName);
	ScriptGraphPinSlot mySetPin = DeclarePinSlot(mySetPinName);
};

class SGNode_GetVariable : public VariableNode
{
public:
	SGNode_GetVariable();

	std::string_view GetTitle() const override { return "GET"; }
	std::string_view GetMenuName() const override { return ""; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_SetVariable : public VariableNode
{
public:
	SGNode_SetVariable();

	std::string_view GetTitle() const override { return "SET"; }
	ScriptGraphNodeResult Execute() override;

private:
	ScriptGraphPinSlot myOutput = DeclarePinSlot("Output");
};
