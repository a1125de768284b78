#pragma once
// Nodes that read one value from a component of an actor: the player
// controller's health, and the mouse over a UI button.
#include <Korvel/scripting/ScriptGraphNode.h>

class SGNode_ComponentsGetUIButtonHoverLocation : public ScriptGraphNode
{
public:
	SGNode_ComponentsGetUIButtonHoverLocation();
	std::string_view GetTitle() const override { return "Get UI Button Hover Location"; }
	std::string_view GetCategory() const override { return "Components|UIButton"; }
	ScriptGraphNodeResult Execute() override;
};

// Reads the player controller through the services the game registers
// (ScriptGameServices): until then no actor has one, and the node fails.
class SGNode_ComponentsGetHealth : public ScriptGraphNode
{
public:
	SGNode_ComponentsGetHealth();
	std::string_view GetTitle() const override { return "Get Health"; }
	std::string_view GetCategory() const override { return "Components|Stats"; }
	ScriptGraphNodeResult Execute() override;
};
