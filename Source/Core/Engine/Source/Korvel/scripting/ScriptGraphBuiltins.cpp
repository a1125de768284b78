#include <Korvel/scripting/ScriptGraphBuiltins.h>

#include <Korvel/scripting/SGNode_PrintString.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/ScriptGraphTypes.h>

void RegisterScriptGraphBuiltins()
{
	RegisterScriptGraphTypes();
	RegisterScriptGraphNodes();
}

void RegisterScriptGraphNodes()
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	registry.RegisterNode<ScriptGraphCustomEvent>("CustomEventNode");
	registry.RegisterNode<TestEventNode>("TestEventNode");
	registry.RegisterNode<SGNode_PrintString>("PrintString");
	// The node library's classes follow here as their families are built.
}
