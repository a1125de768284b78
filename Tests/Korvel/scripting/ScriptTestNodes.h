/*
 * Holds the node classes and helpers the scripting tests build on, plus a registration, done once
 * per process, of the built-in types, the engine types and these test nodes. Each test node adds
 * its pins in its constructor and overrides Execute. TestLoop and TestLatent also override
 * DoOperation to tell a fresh entry from a resume. Nodes without exec pins are pulled when another
 * node reads their output, while exec nodes run when control reaches their Input. GraphMaker owns
 * a ScriptGraph and the builder bound to it, creates nodes by type, registers event nodes as entry
 * points and links pins by name.
 */
#pragma once
// Small node classes that the tests build graphs from, and the one-time
// registration of the built-ins plus these classes.
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/ScriptGraphEngineTypes.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/ScriptGraphText.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using Code = ScriptGraphNodeResult::Code;
// Short aliases for the pin directions that every node below uses.
constexpr auto In = ScriptGraphPinDirection::Input;
constexpr auto Out = ScriptGraphPinDirection::Output;

// Pure: a constant on its "Value" output.
class TestConstFloat : public ScriptGraphNode
{
public:
	TestConstFloat() { AddDataPin("Value", typeid(float), Out, false); }
	std::string_view GetTitle() const override { return "Const"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		// Execute leaves Value untouched, so the output is whatever SetPinValue stored. myRuns
		// only counts how often a pull reached the node.
		++myRuns;
		return Finish();
	}
	int myRuns = 0;
};

// Pure: Result = A + B, through the full-form pin access.
class TestAddFloat : public ScriptGraphNode
{
public:
	TestAddFloat()
	{
		AddDataPin("A", typeid(float), In, false);
		AddDataPin("B", typeid(float), In, false);
		AddDataPin("Result", typeid(float), Out, false);
	}
	std::string_view GetTitle() const override { return "Add"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		++myRuns;
		float a = 0.0f, b = 0.0f;
		// The first failed read or write stops the chain of calls. The error text that call set is
		// the one the interpreter later prints with the node's title.
		if (!GetPinData("A", a) || !GetPinData("B", b) || !SetPinData("Result", a + b))
			return ScriptGraphNodeResult::Failure();
		return Finish();
	}
	int myRuns = 0;
};

// Pure: always fails.
class TestFailingPure : public ScriptGraphNode
{
public:
	TestFailingPure() { AddDataPin("Value", typeid(float), Out, false); }
	std::string_view GetTitle() const override { return "Broken"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override { return Fail("pure node failed"); }
};

// Pure: the text of a float.
class TestFloatToText : public ScriptGraphNode
{
public:
	TestFloatToText()
	{
		AddDataPin("A", typeid(float), In, false);
		AddDataPin("Result", typeid(std::string), Out, false);
	}
	std::string_view GetTitle() const override { return "To Text"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		float a = 0.0f;
		if (!GetPinData("A", a) || !SetPinData("Result", ScriptGraphFloatToText(a)))
			return ScriptGraphNodeResult::Failure();
		return Finish();
	}
};

// Exec: runs "Body" Count times with Index 0..Count-1, then "Completed".
class TestLoop : public ScriptGraphNode
{
public:
	TestLoop()
	{
		AddExecPin("Input", In, false);
		AddExecPin("Body", Out, false);
		AddExecPin("Completed", Out, false);
		AddDataPin("Count", typeid(int), In, false);
		AddDataPin("Index", typeid(int), Out, false);
	}
	std::string_view GetTitle() const override { return "Loop"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed) override
	{
		// The flag is stored before the base call because Execute, reached through the base
		// DoOperation, reads it to choose between restarting and advancing.
		myResumed = aResumed;
		return ScriptGraphNode::DoOperation(aEnteredPin, aResumed);
	}
	ScriptGraphNodeResult Execute() override
	{
		int count = 0;
		if (!GetPinData("Count", count))
			return ScriptGraphNodeResult::Failure();
		// A fresh entry restarts at 0 and each resume adds one. With Count 0, the fresh entry
		// leaves straight through Completed.
		myIndex = myResumed ? myIndex + 1 : 0;
		SetPinValue("Index", myIndex);
		if (myIndex < count)
			return ExitViaPin("Body", Code::InProgress);
		return ExitViaPin("Completed", Code::Finished);
	}
	bool myResumed = false;
	int myIndex = 0;
};

// Exec, latent: entered fresh it publishes its handle and suspends; resumed
// it leaves through "Output".
class TestLatent : public ScriptGraphNode
{
public:
	TestLatent()
	{
		AddFlags(ScriptGraphNodeFlags::Latent);
		AddExecPin("Input", In, false);
		AddExecPin("Output", Out, false);
		AddDataPin("Handle", typeid(ScriptGraphLantentHandle), Out, false);
		AddDataPin("Payload", typeid(float), Out, false);
	}
	std::string_view GetTitle() const override { return "Latent"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed) override
	{
		if (!aResumed)
		{
			// A fresh entry only publishes its handle and finishes with no exit pin, so the chain
			// stops here until ResumeLatent is called with that handle.
			SetPinValue("Handle", GetLatentHandle());
			return Finish();
		}
		// Resumes are counted before the base call, which leads to Execute leaving through Output.
		++myResumes;
		return ScriptGraphNode::DoOperation(aEnteredPin, aResumed);
	}
	ScriptGraphNodeResult Execute() override { return ExitViaPin("Output", Code::Finished); }
	int myResumes = 0;
};

// Exec: appends its "Value" input to a log every run.
class TestRecorder : public ScriptGraphNode
{
public:
	TestRecorder()
	{
		AddExecPin("Input", In, false);
		AddExecPin("Output", Out, false);
		AddDataPin("Value", typeid(float), In, false);
	}
	std::string_view GetTitle() const override { return "Recorder"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		float value = 0.0f;
		// An unlinked Value reads the pin's own constant, which is 0.0 unless SetPinValue changed
		// it.
		if (!GetPinData("Value", value))
			return ScriptGraphNodeResult::Failure();
		myValues.push_back(value);
		return ExitViaPin("Output", Code::Finished);
	}
	std::vector<float> myValues;
};

// Exec: fires the entry point named by its "Name" input on its own graph.
class TestFireEvent : public ScriptGraphNode
{
public:
	TestFireEvent()
	{
		AddExecPin("Input", In, false);
		AddExecPin("Output", Out, false);
		AddDataPin("Name", typeid(std::string), In, false);
	}
	std::string_view GetTitle() const override { return "Fire"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		std::string name;
		if (!GetPinData("Name", name))
			return ScriptGraphNodeResult::Failure();
		// The return value is ignored. During a run the fired event is queued rather than run at
		// once, as the queue tests show.
		GetGraph()->RunEntryPoint(name, nullptr);
		return ExitViaPin("Output", Code::Finished);
	}
};

// Exec: returns whatever result the test sets.
class TestScripted : public ScriptGraphNode
{
public:
	TestScripted()
	{
		AddExecPin("Input", In, false);
		AddExecPin("Output", Out, false);
		AddDataPin("Data", typeid(float), Out, false);
	}
	std::string_view GetTitle() const override { return "Scripted"; }
	std::string_view GetCategory() const override { return "Test"; }
	// A non-empty myFailure takes precedence over myResult.
	ScriptGraphNodeResult Execute() override { return myFailure.empty() ? myResult : Fail(myFailure); }
	ScriptGraphNodeResult myResult;
	std::string myFailure;
};

// Pure: wildcard "A" and "B" of float or int; "Result" follows them.
class TestWildcardAdd : public ScriptGraphNode
{
public:
	TestWildcardAdd()
	{
		// Each wildcard pin accepts float or int and starts out as nullptr_t until a type is set.
		const TypeSet allowed{ typeid(float), typeid(int) };
		AddWildcardPin("A", In, false, allowed, typeid(std::nullptr_t));
		AddWildcardPin("B", In, false, allowed, typeid(std::nullptr_t));
		AddWildcardPin("Result", Out, false, allowed, typeid(std::nullptr_t));
	}
	std::string_view GetTitle() const override { return "Wild Add"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		ScriptGraphValue a, b;
		if (!GetWildcardPinData("A", a) || !GetWildcardPinData("B", b))
			return ScriptGraphNodeResult::Failure();
		// The two values' registry entries are compared, so float with int fails before any
		// addition.
		if (a.GetEntry() != b.GetEntry())
			return FailFormatted("Can't haldle difrent types of pin data! | {}");
		if (a.Holds<float>())
			return SetPinData("Result", a.Get<float>() + b.Get<float>()) ? Finish() : ScriptGraphNodeResult::Failure();
		if (a.Holds<int>())
			return SetPinData("Result", a.Get<int>() + b.Get<int>()) ? Finish() : ScriptGraphNodeResult::Failure();
		// This is reached when the types match but are neither float nor int, such as the starting
		// nullptr_t.
		return FailFormatted("Failed to set pin data! The type(s) in use is/are not handled! Ask progg to implement | {}");
	}
};

// Accepts dynamic data inputs, for the loader's dynamic-pin path.
class TestDynamicInputs : public ScriptGraphNode
{
public:
	TestDynamicInputs()
	{
		// With this flag set, the node takes dynamic data inputs, as DynamicPinsTakeTheirIdAsName
		// checks. Fixed is the pin that RemoveDynamicPins leaves.
		AddFlags(ScriptGraphNodeFlags::DynamicDataInputs);
		AddDataPin("Fixed", typeid(float), In, false);
	}
	std::string_view GetTitle() const override { return "Dynamic"; }
	std::string_view GetCategory() const override { return "Test"; }
};

class TestStartEvent : public ScriptGraphEventNode
{
public:
	TestStartEvent()
		: ScriptGraphEventNode(true)
	{
		// Arguments passed to RunEntryPoint reach these output pins when their types match, and a
		// mismatch is printed as an error.
		AddDataPin("Delta Time", typeid(float), Out, false);
		AddDataPin("Label", typeid(std::string), Out, false);
	}
	std::string_view GetTitle() const override { return "Start"; }
	std::string_view GetEventName() const override { return "StartEvent"; }
};

inline void RegisterScriptTestNodes()
{
	// The static local runs the lambda only once per process, so the fixtures and every GraphMaker
	// can call this freely.
	static const bool registered = [] {
		RegisterScriptGraphBuiltins();
		RegisterScriptGraphEngineTypes();
		ScriptGraphRegistry& registry = GetScriptGraphRegistry();
		registry.RegisterNode<TestConstFloat>("TestConstFloat");
		registry.RegisterNode<TestAddFloat>("TestAddFloat");
		registry.RegisterNode<TestFailingPure>("TestFailingPure");
		registry.RegisterNode<TestFloatToText>("TestFloatToText");
		registry.RegisterNode<TestLoop>("TestLoop");
		registry.RegisterNode<TestLatent>("TestLatent");
		registry.RegisterNode<TestRecorder>("TestRecorder");
		registry.RegisterNode<TestFireEvent>("TestFireEvent");
		registry.RegisterNode<TestScripted>("TestScripted");
		registry.RegisterNode<TestWildcardAdd>("TestWildcardAdd");
		registry.RegisterNode<TestDynamicInputs>("TestDynamicInputs");
		registry.RegisterNode<TestStartEvent>("TestStartEvent");
		return true;
	}();
	(void)registered;
}

// Builds graphs in code through the builder.
class GraphMaker
{
public:
	// myGraph is declared before myBuilder, so it is constructed first and the builder receives a
	// pointer to a live graph.
	GraphMaker()
		: myBuilder(&myGraph)
	{
		RegisterScriptTestNodes();
	}

	template <class T>
	T& Add()
	{
		// CreateNode returns a base pointer, and the static_cast relies on the node made for
		// typeid(T) being a T.
		auto* node = static_cast<T*>(myBuilder.CreateNode(typeid(T)));
		if (auto* event = dynamic_cast<ScriptGraphEventNode*>(static_cast<ScriptGraphNode*>(node)))
			myBuilder.RegisterEvent(event, "");
		return *node;
	}

	ScriptGraphCustomEvent& AddCustomEvent(std::string_view aName)
	{
		auto* node = static_cast<ScriptGraphCustomEvent*>(myBuilder.CreateNode(typeid(ScriptGraphCustomEvent)));
		// The given name becomes both the entry point and the event's title, as the queue test
		// checks.
		myBuilder.RegisterEvent(node, aName);
		return *node;
	}

	bool Link(ScriptGraphNode& aFrom, std::string_view aFromPin, ScriptGraphNode& aTo, std::string_view aToPin)
	{
		// Pins are looked up by name and linked by id. A second link onto an exec output or a data
		// input replaces the earlier edge, as the relinking test shows.
		return myBuilder.Link(aFrom.GetPin(aFromPin).GetId(), aTo.GetPin(aToPin).GetId());
	}

	ScriptGraph myGraph;
	ScriptGraphBuilder myBuilder;
};

// A graph document written as JSON, turned into BSON bytes.
inline std::vector<std::uint8_t> ToBson(const nlohmann::json& aDocument)
{
	// nlohmann's to_bson accepts only a JSON object at the top level and throws for any other
	// value.
	return nlohmann::json::to_bson(aDocument);
}
