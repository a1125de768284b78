/*
 * Prints the broken precondition to stderr, flushes it, and aborts.
 */
#include <Korvel/scripting/ScriptGraphTrap.h>

#include <cstdio>
#include <cstdlib>

void ScriptGraphTrap(const char* aWhat)
{
	std::fprintf(stderr, "Script graph precondition broken: %s\n", aWhat);
	std::fflush(stderr);
	std::abort();
}
