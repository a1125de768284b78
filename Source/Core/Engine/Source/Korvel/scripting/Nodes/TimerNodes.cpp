/*
 * Implements the stopwatch nodes over a ScriptTimer value. In that value, myStored holds seconds
 * already counted, myStart holds the clock reading in nanoseconds when the running period began,
 * and myActive tells whether a period is running. Elapsed time is the stored part plus, while
 * active, the running period. All readings go through one swappable clock function, and each node
 * edits a local copy of "Timer" and writes it to its output.
 */
#include <Korvel/scripting/Nodes/TimerNodes.h>

#include <atomic>
#include <chrono>

namespace
{
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;

	std::int64_t SteadyNow()
	{
		// Nanoseconds since the steady clock's epoch; only differences between two readings are
		// used.
		return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	}

	// Graphs run on the main thread and on level loading threads.
	std::atomic<ScriptTimerClockFn> theClock{ &SteadyNow };

	// Seconds of a running period, in single precision like the stored part.
	float PeriodSeconds(std::int64_t aStart, std::int64_t aNow)
	{
		// The int64 difference is converted before dividing: 1500000000 ns gives 1.5 s.
		return static_cast<float>(aNow - aStart) / 1e9f;
	}
}

std::int64_t GetScriptTimerNow()
{
	// The current clock pointer is loaded atomically and then called, so a swap from another
	// thread is seen whole.
	return theClock.load()();
}

void SetScriptTimerClock(ScriptTimerClockFn aClock)
{
	theClock.store(aClock != nullptr ? aClock : &SteadyNow);
}

float GetScriptTimerElapsed(const ScriptTimer& aTimer, std::int64_t aNow)
{
	// A stopped timer's myStart is ignored; only what Stop folded into myStored counts.
	if (!aTimer.myActive)
		return aTimer.myStored;
	return aTimer.myStored + PeriodSeconds(aTimer.myStart, aNow);
}

namespace
{
	// Pins of every timer node, in order: "Input", "Timer", the extra float input
	// "Time" of Set Timer Time, "Output", then the node's output data pin.
	void AddTimerPins(ScriptGraphNode& aNode, bool aExtraInput, std::string_view aOutputName, const std::type_info& aOutputType)
	{
		aNode.AddExecPin("Input", In, false);
		aNode.AddDataPin("Timer", typeid(ScriptTimer), In, false);
		if (aExtraInput)
			aNode.AddDataPin("Time", typeid(float), In, false);
		aNode.AddExecPin("Output", Out, false);
		aNode.AddDataPin(aOutputName, aOutputType, Out, false);
	}

	// Writes the output data pin, then leaves through "Output".
	template <class T>
	ScriptGraphNodeResult WriteAndExit(ScriptGraphNode& aNode, std::string_view aOutputName, const T& aValue)
	{
		if (!aNode.SetPinData(aOutputName, aValue))
			return ScriptGraphNodeResult::Failure();
		return aNode.ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
	}
}

SGNode_TimerStartTimer::SGNode_TimerStartTimer()
{
	AddTimerPins(*this, false, "Timer Result", typeid(ScriptTimer));
}

ScriptGraphNodeResult SGNode_TimerStartTimer::Execute()
{
	ScriptTimer timer;
	if (!GetPinData("Timer", timer))
		return ScriptGraphNodeResult::Failure();
	// Starting an active timer leaves myStart alone, so no running time is lost. A stopped timer
	// resumes on top of myStored: 2 s stored plus 1.5 s running reads 3.5 s.
	if (!timer.myActive)
	{
		timer.myStart = GetScriptTimerNow();
		timer.myActive = true;
	}
	return WriteAndExit(*this, "Timer Result", timer);
}

SGNode_TimerStopTimer::SGNode_TimerStopTimer()
{
	AddTimerPins(*this, false, "Timer Result", typeid(ScriptTimer));
}

ScriptGraphNodeResult SGNode_TimerStopTimer::Execute()
{
	ScriptTimer timer;
	if (!GetPinData("Timer", timer))
		return ScriptGraphNodeResult::Failure();
	if (timer.myActive)
	{
		const std::int64_t now = GetScriptTimerNow();
		// The running period is folded into myStored and myStart moves to now, so a later Start
		// begins a fresh period.
		timer.myStored = timer.myStored + PeriodSeconds(timer.myStart, now);
		timer.myStart = now;
		timer.myActive = false;
	}
	return WriteAndExit(*this, "Timer Result", timer);
}

SGNode_TimerResetTimer::SGNode_TimerResetTimer()
{
	AddTimerPins(*this, false, "Timer Result", typeid(ScriptTimer));
}

ScriptGraphNodeResult SGNode_TimerResetTimer::Execute()
{
	ScriptTimer timer;
	if (!GetPinData("Timer", timer))
		return ScriptGraphNodeResult::Failure();
	// Reset zeroes the timer and stops it, while Restart zeroes it and keeps it running.
	timer.myStored = 0.0f;
	timer.myStart = GetScriptTimerNow();
	timer.myActive = false;
	return WriteAndExit(*this, "Timer Result", timer);
}

SGNode_TimerRestartTimer::SGNode_TimerRestartTimer()
{
	AddTimerPins(*this, false, "Timer Result", typeid(ScriptTimer));
}

ScriptGraphNodeResult SGNode_TimerRestartTimer::Execute()
{
	ScriptTimer timer;
	if (!GetPinData("Timer", timer))
		return ScriptGraphNodeResult::Failure();
	timer.myStored = 0.0f;
	timer.myStart = GetScriptTimerNow();
	timer.myActive = true;
	return WriteAndExit(*this, "Timer Result", timer);
}

SGNode_TimerGetTimerTime::SGNode_TimerGetTimerTime()
{
	AddTimerPins(*this, false, "Time", typeid(float));
}

ScriptGraphNodeResult SGNode_TimerGetTimerTime::Execute()
{
	ScriptTimer timer;
	if (!GetPinData("Timer", timer))
		return ScriptGraphNodeResult::Failure();
	return WriteAndExit(*this, "Time", GetScriptTimerElapsed(timer, GetScriptTimerNow()));
}

SGNode_TimerSetTimerTime::SGNode_TimerSetTimerTime()
{
	AddTimerPins(*this, true, "Timer Result", typeid(ScriptTimer));
}

ScriptGraphNodeResult SGNode_TimerSetTimerTime::Execute()
{
	ScriptTimer timer;
	float time = 0.0f;
	if (!GetPinData("Timer", timer) || !GetPinData("Time", time))
		return ScriptGraphNodeResult::Failure();
	// myActive is left as it was. An active timer keeps counting up from the set value, while a
	// stopped one just holds it.
	timer.myStored = time;
	timer.myStart = GetScriptTimerNow();
	return WriteAndExit(*this, "Timer Result", timer);
}

SGNode_TimerIsTimerActive::SGNode_TimerIsTimerActive()
{
	AddTimerPins(*this, false, "Is Active", typeid(bool));
}

ScriptGraphNodeResult SGNode_TimerIsTimerActive::Execute()
{
	ScriptTimer timer;
	if (!GetPinData("Timer", timer))
		return ScriptGraphNodeResult::Failure();
	// Only the flag is read, so no clock reading is taken.
	return WriteAndExit(*this, "Is Active", timer.myActive);
}
