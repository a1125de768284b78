#pragma once
// Stopwatch nodes: each reads a "Timer" value, works on its own copy and
// writes the result to its output, so the supplier of the input is never
// changed.
#include <Korvel/scripting/ScriptGraphNode.h>
#include <Korvel/scripting/ScriptTimer.h>

#include <cstdint>

// The clock the timer nodes read: steady-clock nanoseconds. Tests may put a
// clock of their own in its place; null restores the steady clock.
using ScriptTimerClockFn = std::int64_t (*)();
std::int64_t GetScriptTimerNow();
void SetScriptTimerClock(ScriptTimerClockFn aClock);

// Elapsed seconds of a timer at the time point aNow.
float GetScriptTimerElapsed(const ScriptTimer& aTimer, std::int64_t aNow);

class SGNode_TimerStartTimer : public ScriptGraphNode
{
public:
	SGNode_TimerStartTimer();
	std::string_view GetTitle() const override { return "Start Timer"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_TimerStopTimer : public ScriptGraphNode
{
public:
	SGNode_TimerStopTimer();
	std::string_view GetTitle() const override { return "Stop Timer"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_TimerResetTimer : public ScriptGraphNode
{
public:
	SGNode_TimerResetTimer();
	std::string_view GetTitle() const override { return "Reset Timer"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_TimerRestartTimer : public ScriptGraphNode
{
public:
	SGNode_TimerRestartTimer();
	std::string_view GetTitle() const override { return "Restart Timer"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_TimerGetTimerTime : public ScriptGraphNode
{
public:
	SGNode_TimerGetTimerTime();
	std::string_view GetTitle() const override { return "Get Timer Time"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_TimerSetTimerTime : public ScriptGraphNode
{
public:
	SGNode_TimerSetTimerTime();
	std::string_view GetTitle() const override { return "Set Timer Time"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_TimerIsTimerActive : public ScriptGraphNode
{
public:
	SGNode_TimerIsTimerActive();
	std::string_view GetTitle() const override { return "Is Timer Active"; }
	std::string_view GetCategory() const override { return "Timer"; }
	ScriptGraphNodeResult Execute() override;
};
