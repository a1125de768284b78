#pragma once
// The Delay node: lets "Output" go on at once and resumes the node through
// "On Finished" after a wait that a worker thread of its own measures.
#include <Korvel/scripting/Nodes/FlowControlNodes.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class SGNode_FlowDelay : public ScriptGraphFlowControlNode
{
public:
	SGNode_FlowDelay();
	~SGNode_FlowDelay() override;

	std::string_view GetTitle() const override { return "Delay"; }
	ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed) override;

	// What one worker shares with the node. The worker waits on the condition
	// variable, so a stop request wakes it at once.
	struct WorkerState
	{
		std::mutex myMutex;
		std::condition_variable myWake;
		bool myStopRequested = false;
		// A looping worker hands in one resumption at a time: it starts its
		// next period once the graph's thread has run the resumed node and
		// that run has ended.
		bool myAwaitingResume = false;
	};

	// Runs on the worker thread. It touches only its own copies, the shared
	// state and the graph's resume inbox (ScriptGraph::ResumeLatent from a
	// thread that does not own the graph).
	static void FlowDelayWorker(float aSeconds, bool aLoops, ScriptGraphLantentHandle aHandle, ScriptGraph* aGraph, std::shared_ptr<WorkerState> aState);

private:
	struct Worker
	{
		std::thread myThread;
		std::shared_ptr<WorkerState> myState;
	};

	// Requests a stop and waits for the thread to end; a worker is never
	// joined from its own thread, it is let go and ends by itself.
	static void StopWorker(Worker& aWorker);

	Worker myWorker;
};
