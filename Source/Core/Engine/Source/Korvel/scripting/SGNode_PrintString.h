#pragma once
#include <Korvel/scripting/ScriptGraphNode.h>

// Writes its "String" input to standard output as one line.
class SGNode_PrintString : public ScriptGraphNode
{
public:
	SGNode_PrintString();

	std::string_view GetTitle() const override { return "Print String"; }
	std::string_view GetCategory() const override { return "Logging"; }
	ScriptGraphNodeResult Execute() override;
};
