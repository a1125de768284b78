#pragma once
// Event nodes are a graph's entry points; custom events are named by the
// graph's author.
#include <Korvel/scripting/ScriptGraphArguments.h>
#include <Korvel/scripting/ScriptGraphNode.h>

#include <string>

class ScriptGraphEventNode : public ScriptGraphNode
{
public:
	explicit ScriptGraphEventNode(bool aAddOutput);

	std::string_view GetCategory() const override { return "Events"; }
	ScriptGraphNodeResult Execute() override;
	ScriptGraphNodeKind GetNodeKind() const override { return ScriptGraphNodeKind::Event; }
	virtual std::string_view GetEventName() const = 0;

	// Every argument ever passed to this event, with its latest value.
	ScriptGraphArguments& GetExecuteArguments() { return myExecuteArguments; }

private:
	ScriptGraphArguments myExecuteArguments;
};

class ScriptGraphCustomEvent : public ScriptGraphEventNode
{
public:
	ScriptGraphCustomEvent();

	std::string_view GetTitle() const override { return myName; }
	std::string_view GetEventName() const override { return myName; }
	ScriptGraphNodeKind GetNodeKind() const override { return ScriptGraphNodeKind::CustomEvent; }
	void SetName(std::string_view aName) { myName = std::string(aName); }

private:
	std::string myName;
};

class TestEventNode : public ScriptGraphEventNode
{
public:
	TestEventNode();

	std::string_view GetTitle() const override { return "Test Event"; }
	std::string_view GetEventName() const override { return "TestEvent"; }
};
