#pragma once
// Nodes that choose which exec chains run and how often: Branch, Cancel
// Handle and the For and While loops. The Delay node has a file of its own.
#include <Korvel/scripting/ScriptGraphNode.h>

// Base of the flow-control nodes: their category and node kind.
class ScriptGraphFlowControlNode : public ScriptGraphNode
{
public:
	std::string_view GetCategory() const override { return "Flow Control"; }
	ScriptGraphNodeKind GetNodeKind() const override { return ScriptGraphNodeKind::FlowControl; }
};

class SGNode_FlowBranch : public ScriptGraphFlowControlNode
{
public:
	SGNode_FlowBranch();
	std::string_view GetTitle() const override { return "Branch"; }
	ScriptGraphNodeResult Execute() override;

private:
	ScriptGraphPinSlot myCondition = DeclarePinSlot("Condition");
	ScriptGraphPinSlot myTrue = DeclarePinSlot("True");
	ScriptGraphPinSlot myFalse = DeclarePinSlot("False");
};

// Withdraws a latent handle, so the wait behind it never comes back.
class SGNode_FlowCancelHandle : public ScriptGraphFlowControlNode
{
public:
	SGNode_FlowCancelHandle();
	std::string_view GetTitle() const override { return "Cancel Handle"; }
	ScriptGraphNodeResult Execute() override;

private:
	ScriptGraphPinSlot myHandle = DeclarePinSlot("Handle");
	ScriptGraphPinSlot myOutput = DeclarePinSlot("Output");
};

// Runs "Loop Body" with "Index" from "First Index" to "Last Index", both
// inclusive; the counter lives in the "Index" pin.
class SGNode_FlowFor : public ScriptGraphFlowControlNode
{
public:
	SGNode_FlowFor();
	std::string_view GetTitle() const override { return "For"; }
	ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed) override;
	ScriptGraphNodeResult Execute() override;

private:
	// Whether "Index" holds a value the body has run with. A loop that starts
	// at the smallest int holds the largest int before its first iteration,
	// and one that has run with the largest int must end rather than wrap.
	bool myHasCounted = false;
	ScriptGraphPinSlot myFirstIndex = DeclarePinSlot("First Index");
	ScriptGraphPinSlot myLastIndex = DeclarePinSlot("Last Index");
	ScriptGraphPinSlot myIndex = DeclarePinSlot("Index");
	ScriptGraphPinSlot myLoopBody = DeclarePinSlot("Loop Body");
	ScriptGraphPinSlot myCompleted = DeclarePinSlot("Completed");
};

class SGNode_FlowWhile : public ScriptGraphFlowControlNode
{
public:
	SGNode_FlowWhile();
	std::string_view GetTitle() const override { return "While"; }
	ScriptGraphNodeResult Execute() override;

private:
	ScriptGraphPinSlot myCondition = DeclarePinSlot("Condition");
	ScriptGraphPinSlot myLoopBody = DeclarePinSlot("Loop Body");
	ScriptGraphPinSlot myCompleted = DeclarePinSlot("Completed");
};
