#pragma once
#include <cstdint>

// A stopwatch value of the pin type "Timer": start time point in steady-clock
// nanoseconds, seconds stored by earlier running periods, and whether it runs.
struct ScriptTimer
{
	std::int64_t myStart = 0;
	float myStored = 0.0f;
	bool myActive = false;
};

static_assert(sizeof(ScriptTimer) == 16, "the graph-file encoding of a timer is 16 bytes");
