/*
 * Builds event nodes, optionally with an exec output named "Output", and executes each one by
 * leaving through that pin with a Finished code.
 */
#include <Korvel/scripting/ScriptGraphEventNode.h>

ScriptGraphEventNode::ScriptGraphEventNode(bool aAddOutput)
{
	if (aAddOutput)
		AddExecPin("Output", ScriptGraphPinDirection::Output, false);
}

ScriptGraphNodeResult ScriptGraphEventNode::Execute()
{
	return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
}

ScriptGraphCustomEvent::ScriptGraphCustomEvent()
	: ScriptGraphEventNode(true)
{
}

TestEventNode::TestEventNode()
	: ScriptGraphEventNode(true)
{
}
