#pragma once
// Nodes that start entry points by name: in the node's own graph, in one
// actor's graphs, or in the graphs of every active actor of a layer. No
// values travel with the call: each receiving graph gets its own component's
// argument map, or none.
#include <Korvel/scripting/ScriptGraphNode.h>

class SGNode_FlowControlCallCustom : public ScriptGraphNode
{
public:
	SGNode_FlowControlCallCustom();
	std::string_view GetTitle() const override { return "Call Custom"; }
	std::string_view GetCategory() const override { return "Flow Control"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_FlowControlCallEvent : public ScriptGraphNode
{
public:
	SGNode_FlowControlCallEvent();
	std::string_view GetTitle() const override { return "Call Event"; }
	std::string_view GetCategory() const override { return "Flow Control"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_FlowControlBrodcastEvent : public ScriptGraphNode
{
public:
	SGNode_FlowControlBrodcastEvent();
	std::string_view GetTitle() const override { return "Brodcast Event"; }
	std::string_view GetCategory() const override { return "Flow Control"; }
	ScriptGraphNodeResult Execute() override;
};
