#pragma once
#include <Korvel/scripting/NodeGraphObject.h>
#include <Korvel/scripting/ScriptGraphPin.h>

// Joins an output pin to an input pin; the graph stores edges by value.
struct ScriptGraphEdge : public NodeGraphObject
{
	std::uint32_t mySourcePinId = 0;
	std::uint32_t myTargetPinId = 0;
	ScriptGraphPinKind myKind = ScriptGraphPinKind::Exec;
};
