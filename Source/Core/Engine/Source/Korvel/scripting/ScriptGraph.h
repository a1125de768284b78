#pragma once
// One loaded script graph: its nodes, pins, edges, variables and entry
// points, and the interpreter that runs them.
#include <Korvel/scripting/NodeGraphObject.h>
#include <Korvel/scripting/ScriptGraphArguments.h>
#include <Korvel/scripting/ScriptGraphEdge.h>
#include <Korvel/scripting/ScriptGraphHash.h>
#include <Korvel/scripting/ScriptGraphLantentHandle.h>
#include <Korvel/scripting/ScriptGraphNode.h>
#include <Korvel/scripting/ScriptGraphVariable.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

class GraphData;

struct ScriptGraphFrame
{
	enum class State : std::uint8_t
	{
		Fresh,
		Resumed,
		Done,
		Calling,
		Failed,
	};

	ScriptGraphNode* myNode = nullptr;
	State myState = State::Fresh;
	std::uint32_t myEnteredPin = 0;
};

class ScriptGraph : public NodeGraphObject
{
public:
	using NodeMap = ScriptGraphIdMap<std::unique_ptr<ScriptGraphNode>>;
	using PinIndex = ScriptGraphIdMap<ScriptGraphPin*>;
	using EdgeMap = ScriptGraphIdMap<ScriptGraphEdge>;
	using VariableMap = ScriptGraphStringMap<ScriptGraphVariable>;
	using EntryPointMap = ScriptGraphStringMap<std::uint32_t>;

	// Deeper chains of pure nodes than this are refused while pulling, so a
	// file cannot exhaust the stack.
	static constexpr int MaxPullDepth = 256;

	ScriptGraph();
	ScriptGraph(ScriptGraph&&) = delete;
	ScriptGraph& operator=(ScriptGraph&&) = delete;
	~ScriptGraph() override;

	bool HasEntryPoint(std::string_view aName) const;
	bool RunEntryPoint(std::string_view aName, ScriptGraphArguments* aArguments);
	// On the graph's owning thread the node resumes as described; from any
	// other thread (delay workers) the resume waits in an inbox until the
	// owning thread next runs the graph or calls RunPendingResumes.
	void ResumeLatent(std::uint32_t aHandle, ScriptGraphArguments* aArguments);
	bool ReleaseLatentHandle(std::uint32_t aHandle);
	ScriptGraphPin* ResolveInputPin(std::uint32_t aPinId);
	ScriptGraphPin* ResolveInputPin(ScriptGraphPin& aPin);
	void ResetState();

	// Runs the resumes that other threads have handed in; owners call it each
	// frame so that a graph without per-frame events still resumes.
	void RunPendingResumes();
	bool HasPendingResumes() const;

	bool IsRunning() const { return myRunning.load(); }
	std::uint32_t GetNextHandle() const { return myNextHandle; }

	// Used by the loader and by node code.
	NodeMap& GetNodes() { return myNodes; }
	PinIndex& GetPins() { return myPins; }
	EdgeMap& GetEdges() { return myEdges; }
	VariableMap& GetVariables() { return myVariables; }
	EntryPointMap& GetEntryPoints() { return myEntryPoints; }
	ScriptGraphNode* FindNode(std::uint32_t aNodeId);
	ScriptGraphVariable* FindVariable(std::string_view aName);
	const std::shared_ptr<GraphData>& GetSourceData() const { return mySourceData; }
	void SetSourceData(std::shared_ptr<GraphData> aData) { mySourceData = std::move(aData); }
	// Drops the frames of the current and queued runs; a reload does this
	// before it deletes the nodes they point at.
	void ClearRunState();

private:
	struct InboxEntry
	{
		std::uint32_t myHandle = 0;
		std::optional<ScriptGraphArguments> myArguments;
	};

	bool IsOwningThread() const;
	void ClaimOwnership();
	void DrainInbox();
	void QueueResume(std::uint32_t aHandle, const ScriptGraphArguments* aArguments);
	void RunQueue();
	void Report(std::string_view aMessage) const;
	// The other end of the pin's first edge, null when it has none.
	ScriptGraphPin* FollowFirstEdge(const ScriptGraphPin& aPin);
	// The pin a node's result names: one of its own, or any of the graph.
	ScriptGraphPin* FindResultPin(ScriptGraphNode& aNode, const ScriptGraphNodeResult& aResult);

	std::shared_ptr<GraphData> mySourceData;
	std::atomic<bool> myRunning{ false };
	// Nodes never run the queue of their own graph, so the stack does not
	// change while a node operates.
	std::vector<ScriptGraphFrame> myStack;
	std::deque<ScriptGraphFrame> myPending;
	ScriptGraphIdMap<std::uint32_t> myHandleToNode;
	ScriptGraphIdMap<std::uint32_t> myNodeToHandle;
	std::uint32_t myNextHandle = 1;
	EntryPointMap myEntryPoints;
	NodeMap myNodes;
	PinIndex myPins;
	EdgeMap myEdges;
	VariableMap myVariables;
	int myPullDepth = 0;

	std::atomic<std::thread::id> myOwnerThread;
	mutable std::mutex myInboxMutex;
	std::vector<InboxEntry> myInbox;
	std::atomic<bool> myHasInbox{ false };
};
