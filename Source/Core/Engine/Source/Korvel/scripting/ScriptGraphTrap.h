#pragma once
// Broken preconditions of the scripting runtime are programming errors, never
// data errors: they stop the process with a message on stderr.

[[noreturn]] void ScriptGraphTrap(const char* aWhat);

#define SCRIPT_GRAPH_REQUIRE(aCondition, aWhat) \
	do { if (!(aCondition)) ScriptGraphTrap(aWhat); } while (false)
