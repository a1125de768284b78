// Script graphs: a BSON graph document read into a graph with the built-in
// and engine node classes registered.
#include "../FuzzTarget.h"

#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>

#include <vector>

namespace
{
	void Setup()
	{
		RegisterScriptGraphBuiltins();
		RegisterEngineScriptNodes();
	}
}

KORVEL_FUZZ_TARGET(ScriptGraph, .bytesPerInputByte = 64, .setup = &Setup)
{
	const std::vector<std::uint8_t> bytes(aInput.begin(), aInput.end());
	ScriptGraph graph;
	(void)ScriptGraphBuilder(&graph).ReadDocument(bytes);
}
