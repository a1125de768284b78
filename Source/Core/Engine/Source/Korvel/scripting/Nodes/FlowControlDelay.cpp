#include <Korvel/scripting/Nodes/FlowControlDelay.h>

#include <Korvel/scripting/ScriptGraph.h>

#include <chrono>
#include <system_error>

namespace
{
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	using Code = ScriptGraphNodeResult::Code;

	// Longer waits (and infinity) are waited out without a deadline: the
	// steady clock's nanosecond count cannot hold them.
	constexpr double LongestTimedWait = 1.0e9;
	// How often a looping worker looks again whether the graph's run that
	// took its resumption has ended; a stop request wakes it at once.
	constexpr std::chrono::milliseconds RunningRecheck{ 1 };
}

SGNode_FlowDelay::SGNode_FlowDelay()
{
	AddExecPin("Input", In, false);
	AddDataPin("Secunds", typeid(float), In, false);
	AddDataPin("Loops", typeid(bool), In, false);
	AddExecPin("Output", Out, false);
	AddDataPin("Handle", typeid(ScriptGraphLantentHandle), Out, false);
	AddExecPin("On Finished", Out, false);
	AddFlags(ScriptGraphNodeFlags::Latent);
}

SGNode_FlowDelay::~SGNode_FlowDelay()
{
	StopWorker(myWorker);
}

ScriptGraphNodeResult SGNode_FlowDelay::DoOperation(std::uint32_t, bool aResumed)
{
	ClearError();
	if (aResumed)
	{
		// The resumption has run: a looping worker may start its next period.
		if (myWorker.myState != nullptr)
		{
			{
				std::lock_guard lock(myWorker.myState->myMutex);
				myWorker.myState->myAwaitingResume = false;
			}
			myWorker.myState->myWake.notify_all();
		}
		return ExitViaPin("On Finished", Code::Finished);
	}

	float seconds = 0.0f;
	bool loops = false;
	if (!ReadInputValue("Secunds", seconds) || !ReadInputValue("Loops", loops))
		return Fail("Failed to read input data!");
	const ScriptGraphLantentHandle handle = GetLatentHandle();
	SetPinValue("Handle", handle);

	Worker worker;
	worker.myState = std::make_shared<WorkerState>();
	try
	{
		worker.myThread = std::thread(&SGNode_FlowDelay::FlowDelayWorker, seconds, loops, handle, GetGraph(), worker.myState);
	}
	catch (const std::system_error&)
	{
		return Fail("Failed to start the delay thread!");
	}
	std::swap(myWorker, worker);
	StopWorker(worker);
	return ExitViaPin("Output", Code::Finished);
}

void SGNode_FlowDelay::StopWorker(Worker& aWorker)
{
	if (aWorker.myState != nullptr)
	{
		{
			std::lock_guard lock(aWorker.myState->myMutex);
			aWorker.myState->myStopRequested = true;
		}
		aWorker.myState->myWake.notify_all();
	}
	if (!aWorker.myThread.joinable())
		return;
	if (aWorker.myThread.get_id() == std::this_thread::get_id())
		aWorker.myThread.detach();
	else
		aWorker.myThread.join();
}

void SGNode_FlowDelay::FlowDelayWorker(float aSeconds, bool aLoops, ScriptGraphLantentHandle aHandle, ScriptGraph* aGraph, std::shared_ptr<WorkerState> aState)
{
	using Clock = std::chrono::steady_clock;
	const double delay = aSeconds;
	for (;;)
	{
		{
			std::unique_lock lock(aState->myMutex);
			const auto stopRequested = [&] { return aState->myStopRequested; };
			// Zero, negative and not-a-number delays resume at once.
			if (delay > LongestTimedWait)
			{
				aState->myWake.wait(lock, stopRequested);
			}
			else if (delay > 0.0)
			{
				const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
				aState->myWake.wait_until(lock, deadline, stopRequested);
			}
			if (aState->myStopRequested)
				return;
			aState->myAwaitingResume = aLoops;
		}

		if (aGraph != nullptr && aHandle.myId != 0)
			aGraph->ResumeLatent(aHandle.myId, nullptr);
		if (!aLoops)
			return;

		// The next period starts once the resumed run is over, as it would if
		// the resumption had run here; so even a zero delay hands in at most
		// one resumption per run of the graph, and never spins.
		std::unique_lock lock(aState->myMutex);
		aState->myWake.wait(lock, [&] { return aState->myStopRequested || !aState->myAwaitingResume; });
		while (!aState->myStopRequested && aGraph != nullptr && aGraph->IsRunning())
			aState->myWake.wait_for(lock, RunningRecheck);
		if (aState->myStopRequested)
			return;
	}
}
