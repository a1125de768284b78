/*
 * Interprets a loaded graph. RunEntryPoint and resumes push frames onto myPending, and RunQueue
 * moves each one onto myStack and steps nodes until the stack empties, following exec edges and
 * pushing called events. Data inputs are pulled lazily by ResolveInputPin, which runs exec-less
 * source nodes on demand, guarded by a cycle flag and a depth limit. Latent nodes get a fresh
 * numbered handle on every fresh run. Resumes from other threads wait in a mutex-guarded inbox
 * that the owning thread drains before and between runs. myRunning stops a nested RunQueue, so a
 * run requested during another run is only queued.
 */
#include <Korvel/scripting/ScriptGraph.h>

#include <Korvel/scripting/GraphData.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>

#include <fmt/format.h>

#include <cstdio>

namespace
{
	// Clears the running flag however RunQueue is left.
	struct RunningGuard
	{
		std::atomic<bool>& myFlag;
		~RunningGuard() { myFlag.store(false); }
	};
}

// The constructing thread owns the graph until RunEntryPoint or RunPendingResumes claims it for
// whichever thread calls them.
ScriptGraph::ScriptGraph()
	: myOwnerThread(std::this_thread::get_id())
{
}

ScriptGraph::~ScriptGraph()
{
	// Nodes first: a latent node joins its worker in its destructor, and the
	// worker may still hand a resume to the inbox, which outlives this body.
	for (auto& [id, node] : myNodes)
		node.reset();
	// The pin index holds raw pointers into the nodes just destroyed, so those entries are only
	// cleared and never read.
	myNodes.clear();
	myEdges.clear();
	myPins.clear();
}

bool ScriptGraph::HasEntryPoint(std::string_view aName) const
{
	return myEntryPoints.find(aName) != myEntryPoints.end();
}

ScriptGraphNode* ScriptGraph::FindNode(std::uint32_t aNodeId)
{
	const auto it = myNodes.find(aNodeId);
	return it == myNodes.end() ? nullptr : it->second.get();
}

ScriptGraphVariable* ScriptGraph::FindVariable(std::string_view aName)
{
	const auto it = myVariables.find(aName);
	return it == myVariables.end() ? nullptr : &it->second;
}

void ScriptGraph::Report(std::string_view aMessage) const
{
	fmt::print("{}\n", aMessage);
	std::fflush(stdout);
}

// Returns false only for an unknown name. True means the event was queued, and it runs at once
// only when no run is in progress.
bool ScriptGraph::RunEntryPoint(std::string_view aName, ScriptGraphArguments* aArguments)
{
	// The caller becomes the owner, so its later ResumeLatent calls act directly instead of going
	// through the inbox.
	ClaimOwnership();
	// Resumes from other threads are queued before this event, so they run first.
	DrainInbox();
	const auto entry = myEntryPoints.find(aName);
	if (entry == myEntryPoints.end())
	{
		Report(fmt::format("The entry point {} was not found in the graph!", aName));
		return false;
	}
	ScriptGraphNode* node = myNodes.at(entry->second).get();
	auto* event = dynamic_cast<ScriptGraphEventNode*>(node);
	SCRIPT_GRAPH_REQUIRE(event != nullptr, "an entry point names a node that is not an event");
	// The arguments are stored on the event and also copied into its output pins of the same name.
	// A name with no pin is only stored, and a type mismatch is reported without stopping the run.
	if (aArguments != nullptr)
	{
		event->GetExecuteArguments().Merge(*aArguments);
		for (auto& [pinId, pin] : event->GetPins())
		{
			if (!pin.IsOutput())
				continue;
			const ScriptGraphValue* argument = aArguments->Find(pin.GetName());
			if (argument == nullptr)
				continue;
			if (!argument->CopyTo(pin.GetValue()))
			{
				Report(fmt::format("Pin {} was found on the event {} but the pin types do not match! Argument type is {} while Pin type is {}.",
					pin.GetName(), event->GetTitle(), argument->GetTypeName(), pin.GetValue().GetTypeName()));
			}
		}
	}
	// The entered pin is 0 because events are started rather than entered through an exec pin.
	myPending.push_back({ event, ScriptGraphFrame::State::Fresh, 0 });
	// During a run the frame waits in myPending and is taken once the current stack empties.
	if (myRunning.load())
		return true;
	// Drops frames that a run stopped by an error left on the stack. Frames still pending are kept
	// and run now.
	myStack.clear();
	RunQueue();
	return true;
}

void ScriptGraph::ResumeLatent(std::uint32_t aHandle, ScriptGraphArguments* aArguments)
{
	// Handles start at 1, so 0 never names a node.
	SCRIPT_GRAPH_REQUIRE(aHandle != 0, "ResumeLatent with handle 0");
	// Off the owning thread only the inbox is touched, under the mutex. The arguments are copied
	// because the caller's map need not live until the drain.
	if (!IsOwningThread())
	{
		InboxEntry entry;
		entry.myHandle = aHandle;
		if (aArguments != nullptr)
		{
			entry.myArguments.emplace();
			entry.myArguments->Merge(*aArguments);
		}
		std::lock_guard lock(myInboxMutex);
		myInbox.push_back(std::move(entry));
		// Set under the lock after the push, so a drain that sees the flag finds the entry.
		myHasInbox.store(true);
		return;
	}
	DrainInbox();
	QueueResume(aHandle, aArguments);
	if (myRunning.load())
		return;
	myStack.clear();
	RunQueue();
}

void ScriptGraph::QueueResume(std::uint32_t aHandle, const ScriptGraphArguments* aArguments)
{
	// Unknown handles are dropped silently. This covers a handle that was released, cleared by
	// ResetState, or replaced by a later fresh run of the same node.
	const auto handle = myHandleToNode.find(aHandle);
	if (handle == myHandleToNode.end())
		return; // released, replaced or never given
	ScriptGraphNode* node = myNodes.at(handle->second).get();
	if (aArguments != nullptr)
	{
		for (auto& [pinId, pin] : node->GetPins())
		{
			// Only output pins receive arguments, and a failed copy is ignored without a report,
			// unlike in RunEntryPoint.
			const ScriptGraphValue* argument = pin.IsOutput() ? aArguments->Find(pin.GetName()) : nullptr;
			if (argument != nullptr)
				argument->CopyTo(pin.GetValue());
		}
	}
	// The Resumed state makes RunQueue pass resumed as true and skip issuing a new handle.
	myPending.push_back({ node, ScriptGraphFrame::State::Resumed, 0 });
}

void ScriptGraph::RunPendingResumes()
{
	ClaimOwnership();
	// When nothing came in, only the atomic flag is read.
	if (!myHasInbox.load())
		return;
	DrainInbox();
	// During a run this only queues; the running RunQueue drains and picks up pending frames
	// between the frames it runs.
	if (myRunning.load() || myPending.empty())
		return;
	myStack.clear();
	RunQueue();
}

bool ScriptGraph::HasPendingResumes() const
{
	// Counts only the inbox; resumes already drained into myPending are not seen here.
	return myHasInbox.load();
}

bool ScriptGraph::IsOwningThread() const
{
	return myOwnerThread.load() == std::this_thread::get_id();
}

void ScriptGraph::ClaimOwnership()
{
	myOwnerThread.store(std::this_thread::get_id());
}

// Swaps the inbox out under the lock and queues outside it, so other threads wait only for the
// swap. QueueResume touches maps the mutex does not guard.
void ScriptGraph::DrainInbox()
{
	// Read without the lock; an entry pushed after this check is found on the next drain.
	if (!myHasInbox.load())
		return;
	std::vector<InboxEntry> entries;
	{
		std::lock_guard lock(myInboxMutex);
		entries.swap(myInbox);
		myHasInbox.store(false);
	}
	for (InboxEntry& entry : entries)
		QueueResume(entry.myHandle, entry.myArguments ? &*entry.myArguments : nullptr);
}

// Removes both directions of the mapping, so later resumes with this handle are dropped. Returns
// false for a handle that is not known.
bool ScriptGraph::ReleaseLatentHandle(std::uint32_t aHandle)
{
	const auto it = myHandleToNode.find(aHandle);
	if (it == myHandleToNode.end())
		return false;
	myNodeToHandle.erase(it->second);
	myHandleToNode.erase(it);
	return true;
}

ScriptGraphPin* ScriptGraph::ResolveInputPin(std::uint32_t aPinId)
{
	return ResolveInputPin(*myPins.at(aPinId));
}

ScriptGraphPin* ScriptGraph::FollowFirstEdge(const ScriptGraphPin& aPin)
{
	// Only the first edge counts; the other edges of a data output with several links are not
	// looked at.
	if (aPin.GetEdges().empty())
		return nullptr;
	if (ScriptGraphPin* linked = aPin.GetLinkedPin())
		return linked;
	// Edges made without the builder carry no link: look the edge up.
	const ScriptGraphEdge& edge = myEdges.at(aPin.GetEdges().front());
	return myPins.at(edge.mySourcePinId == aPin.GetId() ? edge.myTargetPinId : edge.mySourcePinId);
}

ScriptGraphPin* ScriptGraph::FindResultPin(ScriptGraphNode& aNode, const ScriptGraphNodeResult& aResult)
{
	// ExitViaPin hands over the node's own pin of that id.
	if (aResult.myExitPin != nullptr && aResult.myExitPin->GetId() == aResult.myPin)
		return aResult.myExitPin;
	// Then any pin of the node with that id, then any pin in the whole graph; null when no pin has
	// the id.
	if (ScriptGraphPin* own = aNode.FindPinById(aResult.myPin))
		return own;
	const auto pin = myPins.find(aResult.myPin);
	return pin == myPins.end() ? nullptr : pin->second;
}

// Returns the pin to read the value from. That is the input itself when it is unlinked, an exec
// node's output as that node last left it, or a pure node's output after running that node now.
// Null means a cycle, a too-deep chain or an error, which has already been reported.
ScriptGraphPin* ScriptGraph::ResolveInputPin(ScriptGraphPin& aPin)
{
	// An output supplies itself; an unlinked input supplies its own constant.
	if (aPin.IsOutput() || aPin.GetEdges().empty())
		return &aPin;
	ScriptGraphPin* source = FollowFirstEdge(aPin);
	ScriptGraphNode* sourceNode = source->GetOwner();
	// A node with exec pins is not run again here; its output keeps the value from its last
	// execution.
	if (sourceNode->HasExecPins())
		return source;

	// The flag is set only while the node executes below, so finding it set means the node's own
	// Execute pulled back to itself, directly or through other pure nodes.
	if (sourceNode->myIsEvaluating)
	{
		Report(fmt::format("ERROR: Pure node {} feeds its own input!", sourceNode->GetTitle()));
		return nullptr;
	}
	// Depth starts at 0, so 256 nested pure nodes run and the 257th is refused; the null result
	// then passes back up to each caller.
	if (myPullDepth >= MaxPullDepth)
	{
		Report(fmt::format("ERROR: Chain of pure nodes is too deep at {}!", sourceNode->GetTitle()));
		return nullptr;
	}
	sourceNode->myIsEvaluating = true;
	++myPullDepth;
	// Execute rather than DoOperation is called, and only the result code is checked: pure nodes
	// just fill their outputs.
	const ScriptGraphNodeResult result = sourceNode->Execute();
	--myPullDepth;
	sourceNode->myIsEvaluating = false;
	if (result.myCode == ScriptGraphNodeResult::Code::Error)
	{
		Report(fmt::format("ERROR: {}", sourceNode->GetErrorText()));
		return nullptr;
	}
	return source;
}

// Forgets every latent handle, so resumes for them are dropped. myNextHandle keeps counting, so
// old handle numbers are not handed out again.
void ScriptGraph::ResetState()
{
	myHandleToNode.clear();
	myNodeToHandle.clear();
	for (auto& [name, variable] : myVariables)
		variable.Reset();
}

// The inbox is left as it is, because its resumes are matched against live handles only when
// drained.
void ScriptGraph::ClearRunState()
{
	myStack.clear();
	myPending.clear();
}

void ScriptGraph::RunQueue()
{
	if (myRunning.load())
		return;
	myRunning.store(true);
	RunningGuard guard{ myRunning };
	std::string message;
	bool error = false;
	// Picks up resumes that other threads queued after the caller's own drain.
	DrainInbox();

	using Code = ScriptGraphNodeResult::Code;
	using State = ScriptGraphFrame::State;
	while (!myPending.empty() && !error)
	{
		// Each pending frame runs to completion, including everything it chains to and calls,
		// before the next frame is taken.
		myStack.push_back(myPending.front());
		myPending.pop_front();
		while (!myStack.empty() && !error)
		{
			ScriptGraphFrame& top = myStack.back();
			if (top.myState == State::Done || top.myState == State::Calling)
			{
				// A caller whose called event has run is finished.
				myStack.pop_back();
				continue;
			}
			ScriptGraphNode* node = top.myNode;
			const std::uint32_t enteredPin = top.myEnteredPin;
			const bool resumed = top.myState == State::Resumed;
			// Every fresh run replaces the node's previous handle. For example, if the first run
			// got handle 3 and the second gets 7, handle 3 is erased and ResumeLatent(3) then
			// finds nothing.
			if (!resumed && node->HasFlag(ScriptGraphNodeFlags::Latent))
			{
				const auto previous = myNodeToHandle.find(node->GetId());
				if (previous != myNodeToHandle.end())
				{
					myHandleToNode.erase(previous->second);
					myNodeToHandle.erase(previous);
				}
				const std::uint32_t handle = myNextHandle++;
				myHandleToNode.emplace(handle, node->GetId());
				myNodeToHandle.emplace(node->GetId(), handle);
				node->SetLatentHandle(handle);
			}

			const ScriptGraphNodeResult result = node->DoOperation(enteredPin, resumed);
			ScriptGraphFrame& frame = myStack.back();
			ScriptGraphPin* follow = nullptr;
			switch (result.myCode)
			{
			case Code::Finished:
			{
				frame.myState = State::Done;
				// An id that casts to a non-positive int32, 0 included, ends the chain without
				// following any pin.
				if (static_cast<std::int32_t>(result.myPin) <= 0)
					break;
				ScriptGraphPin* pin = FindResultPin(*node, result);
				if (pin == nullptr || !pin->IsExec())
				{
					error = true;
					message = "Node did not return a valid Exec pin when signalling Finished!";
					break;
				}
				follow = pin;
				break;
			}
			// The frame stays under the chain it starts, in the Resumed state. When every frame of
			// that chain is popped, the node runs again with resumed set to true.
			case Code::InProgress:
			{
				frame.myState = State::Resumed;
				ScriptGraphPin* pin = FindResultPin(*node, result);
				if (pin == nullptr || !pin->IsExec())
				{
					error = true;
					message = "Node did not return an Exec pin when signalling In Progress or did so on a non-existent pin!";
					break;
				}
				follow = pin;
				break;
			}
			// Here myPin carries a node id, not a pin id. The called event runs above this frame,
			// which is then popped without running again.
			case Code::Call:
			{
				frame.myState = State::Calling;
				ScriptGraphNode* called = FindNode(result.myPin);
				if (called == nullptr || (called->GetNodeKind() != ScriptGraphNodeKind::Event && called->GetNodeKind() != ScriptGraphNodeKind::CustomEvent))
				{
					error = true;
					message = "Could not find the node you wish to Call or the node is not an Event!";
					break;
				}
				myStack.push_back({ called, State::Fresh, 0 });
				break;
			}
			// The failed frame and every frame below it stay on the stack, and myPending keeps its
			// frames.
			case Code::Error:
				frame.myState = State::Failed;
				error = true;
				message = std::string(node->GetErrorText());
				break;
			default:
				ScriptGraphTrap("a node returned an unknown result code");
			}

			if (follow != nullptr)
			{
				// An exec pin without an edge simply ends the chain. The new frame records the
				// input pin it was entered through.
				if (ScriptGraphPin* target = FollowFirstEdge(*follow))
					myStack.push_back({ target->GetOwner(), State::Fresh, target->GetId() });
			}
		}
		// Drained between pending frames, so resumes arriving during a long run join the same run.
		if (!error)
			DrainInbox();
	}
	// Only the first error is reported, once, after both loops stop.
	if (error)
		Report(fmt::format("ERROR: {}", message));
}
