#pragma once
// Test nodes for the flow-control graphs, registered beside the shared ones.
#include "../ScriptTestNodes.h"

#include <Korvel/scripting/Nodes/FlowControlDelay.h>
#include <Korvel/scripting/Nodes/FlowControlNodes.h>
#include <Korvel/scripting/Nodes/TimerNodes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

// Exec: appends its int "Value" input to a log every run.
class TestIntRecorder : public ScriptGraphNode
{
public:
	TestIntRecorder()
	{
		AddExecPin("Input", In, false);
		AddExecPin("Output", Out, false);
		AddDataPin("Value", typeid(int), In, false);
	}
	std::string_view GetTitle() const override { return "Int Recorder"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		int value = 0;
		if (!GetPinData("Value", value))
			return ScriptGraphNodeResult::Failure();
		myValues.push_back(value);
		return ExitViaPin("Output", Code::Finished);
	}
	std::vector<int> myValues;
};

// Exec: counts its runs; readable from other threads while a worker runs.
class TestCounter : public ScriptGraphNode
{
public:
	TestCounter()
	{
		AddExecPin("Input", In, false);
		AddExecPin("Output", Out, false);
	}
	std::string_view GetTitle() const override { return "Counter"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		++myRuns;
		return ExitViaPin("Output", Code::Finished);
	}
	std::atomic<int> myRuns{ 0 };
};

// Pure: hands out the next value of its list on each evaluation and fails
// once the list is used up.
template <class T>
class TestFeed : public ScriptGraphNode
{
public:
	TestFeed() { AddDataPin("Value", typeid(T), Out, false); }
	std::string_view GetTitle() const override { return "Feed"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		if (myNext >= myValues.size())
			return Fail("feed used up");
		// Explicit T: vector<bool> hands out a proxy, not a bool.
		SetPinValue<T>("Value", myValues[myNext++]);
		return Finish();
	}
	std::vector<T> myValues;
	std::size_t myNext = 0;
};
using TestIntFeed = TestFeed<int>;
using TestBoolFeed = TestFeed<bool>;

inline void RegisterFlowTestNodes()
{
	static const bool registered = [] {
		RegisterScriptTestNodes();
		ScriptGraphRegistry& registry = GetScriptGraphRegistry();
		registry.RegisterNode<TestIntRecorder>("TestIntRecorder");
		registry.RegisterNode<TestCounter>("TestCounter");
		registry.RegisterNode<TestIntFeed>("TestIntFeed");
		registry.RegisterNode<TestBoolFeed>("TestBoolFeed");
		return true;
	}();
	(void)registered;
}

// Runs an entry point and returns what the graph printed.
inline std::string RunAndCapture(ScriptGraph& aGraph, std::string_view aEntryPoint)
{
	::testing::internal::CaptureStdout();
	aGraph.RunEntryPoint(aEntryPoint, nullptr);
	return ::testing::internal::GetCapturedStdout();
}
