/*
 * Runs the Branch, Cancel Handle, For and While nodes. Each reads its inputs through pin slots and
 * fails with a message when a read or write is refused; otherwise it chooses the exec pin it
 * leaves through. The For node keeps its counter in its own "Index" pin. DoOperation seeds that
 * pin on a fresh entry and each Execute steps it, so the seed must come before the first step.
 */
#include <Korvel/scripting/Nodes/FlowControlNodes.h>

#include <Korvel/scripting/ScriptGraph.h>

#include <cstdint>
#include <limits>

namespace
{
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	using Code = ScriptGraphNodeResult::Code;

	constexpr std::string_view ReadInputFailed = "Failed to read input data!";
	constexpr std::string_view ReadOutputFailed = "Failed to read output data!";
	constexpr std::string_view WriteOutputFailed = "Failed to write output data!";

	// 32-bit two's-complement steps of the loop counter.
	int WrappingAdd(int aValue, int aStep)
	{
		// Adding in unsigned arithmetic wraps instead of overflowing, and the cast back gives the
		// two's-complement result: the largest int plus 1 becomes the smallest int.
		return static_cast<int>(static_cast<std::uint32_t>(aValue) + static_cast<std::uint32_t>(aStep));
	}
}

SGNode_FlowBranch::SGNode_FlowBranch()
{
	AddExecPin("Input", In, false);
	AddDataPin("Condition", typeid(bool), In, false);
	AddExecPin("True", Out, false);
	AddExecPin("False", Out, false);
}

ScriptGraphNodeResult SGNode_FlowBranch::Execute()
{
	bool condition = false;
	if (!ReadInputValue(myCondition, condition))
		return Fail(ReadInputFailed);
	return ExitViaPin(condition ? myTrue : myFalse, Code::Finished);
}

SGNode_FlowCancelHandle::SGNode_FlowCancelHandle()
{
	AddExecPin("Input", In, false);
	AddDataPin("Handle", typeid(ScriptGraphLantentHandle), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_FlowCancelHandle::Execute()
{
	ScriptGraphLantentHandle handle;
	if (!ReadInputValue(myHandle, handle))
		return Fail(ReadInputFailed);
	ScriptGraph* graph = GetGraph();
	// An id of 0 is refused before the graph is asked, and so is a node with no graph. Only a
	// handle that the graph actually releases lets the node go on through "Output".
	if (handle.myId != 0 && graph != nullptr && graph->ReleaseLatentHandle(handle.myId))
		return ExitViaPin(myOutput, Code::Finished);
	return Fail("Failed to unregister latent handle!");
}

SGNode_FlowFor::SGNode_FlowFor()
{
	AddExecPin("Input", In, false);
	AddDataPin("First Index", typeid(int), In, false);
	AddDataPin("Last Index", typeid(int), In, false);
	AddExecPin("Loop Body", Out, false);
	AddDataPin("Index", typeid(int), Out, false);
	AddExecPin("Completed", Out, false);
}

ScriptGraphNodeResult SGNode_FlowFor::DoOperation(std::uint32_t aEnteredPin, bool aResumed)
{
	if (!aResumed)
	{
		int first = 0;
		if (!ReadInputValue(myFirstIndex, first))
			return Fail(ReadInputFailed);
		// Seeding one below the first index lets Execute always step before it compares. With
		// First 0 and Last 2, the body runs with 0, 1 and 2, then 3 > 2 leaves through
		// "Completed".
		if (!SetPinValue(myIndex, WrappingAdd(first, -1)))
			return Fail(WriteOutputFailed);
		myHasCounted = false;
	}
	return ScriptGraphFlowControlNode::DoOperation(aEnteredPin, aResumed);
}

ScriptGraphNodeResult SGNode_FlowFor::Execute()
{
	int last = 0;
	if (!ReadInputValue(myLastIndex, last))
		return Fail(ReadInputFailed);
	int index = 0;
	if (!ReadInputValue(myIndex, index))
		return Fail(ReadOutputFailed);
	if (myHasCounted && index == std::numeric_limits<int>::max())
		return ExitViaPin(myCompleted, Code::Finished);
	const int next = WrappingAdd(index, 1);
	// An empty range never runs the body: First 5 and Last 3 seed 4, step to 5 and leave through
	// "Completed" at once.
	if (next > last)
		return ExitViaPin(myCompleted, Code::Finished);
	if (!SetPinValue(myIndex, next))
		return Fail(WriteOutputFailed);
	myHasCounted = true;
	return ExitViaPin(myLoopBody, Code::InProgress);
}

SGNode_FlowWhile::SGNode_FlowWhile()
{
	AddExecPin("Input", In, false);
	AddDataPin("Condition", typeid(bool), In, false);
	AddExecPin("Loop Body", Out, false);
	AddExecPin("Completed", Out, false);
}

ScriptGraphNodeResult SGNode_FlowWhile::Execute()
{
	bool condition = false;
	if (!ReadInputValue(myCondition, condition))
		return Fail(ReadInputFailed);
	// The condition is read anew on each Execute, so the body must change what feeds it for the
	// loop to end.
	if (condition)
		return ExitViaPin(myLoopBody, Code::InProgress);
	return ExitViaPin(myCompleted, Code::Finished);
}
