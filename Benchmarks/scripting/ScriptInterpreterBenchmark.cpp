// Interpreter throughput: one entry point runs a loop of 1,000,000 iterations;
// each iteration runs the loop node and one exec node, which pulls a chain of
// two pure nodes. Items are node executions.
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <benchmark/benchmark.h>

namespace
{
	using Code = ScriptGraphNodeResult::Code;
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	std::int64_t ourExecutions = 0;

	class BenchLoop : public ScriptGraphNode
	{
	public:
		BenchLoop()
		{
			AddExecPin("Input", In, false);
			AddExecPin("Body", Out, false);
			AddExecPin("Completed", Out, false);
			AddDataPin("Count", typeid(int), In, false);
			AddDataPin("Index", typeid(int), Out, false);
		}
		std::string_view GetTitle() const override { return "Loop"; }
		std::string_view GetCategory() const override { return "Bench"; }
		ScriptGraphNodeResult DoOperation(std::uint32_t aEnteredPin, bool aResumed) override
		{
			myResumed = aResumed;
			return ScriptGraphNode::DoOperation(aEnteredPin, aResumed);
		}
		ScriptGraphNodeResult Execute() override
		{
			++ourExecutions;
			int count = 0;
			if (!GetPinData("Count", count))
				return ScriptGraphNodeResult::Failure();
			myIndex = myResumed ? myIndex + 1 : 0;
			if (!SetPinData("Index", myIndex))
				return ScriptGraphNodeResult::Failure();
			return myIndex < count ? ExitViaPin("Body", Code::InProgress) : ExitViaPin("Completed", Code::Finished);
		}

	private:
		bool myResumed = false;
		int myIndex = 0;
	};

	class BenchIntToFloat : public ScriptGraphNode
	{
	public:
		BenchIntToFloat()
		{
			AddDataPin("A", typeid(int), In, false);
			AddDataPin("Result", typeid(float), Out, false);
		}
		std::string_view GetTitle() const override { return "To Float"; }
		std::string_view GetCategory() const override { return "Bench"; }
		ScriptGraphNodeResult Execute() override
		{
			++ourExecutions;
			int a = 0;
			if (!GetPinData("A", a) || !SetPinData("Result", static_cast<float>(a)))
				return ScriptGraphNodeResult::Failure();
			return Finish();
		}
	};

	class BenchAdd : public ScriptGraphNode
	{
	public:
		BenchAdd()
		{
			AddDataPin("A", typeid(float), In, false);
			AddDataPin("B", typeid(float), In, false);
			AddDataPin("Result", typeid(float), Out, false);
		}
		std::string_view GetTitle() const override { return "Add"; }
		std::string_view GetCategory() const override { return "Bench"; }
		ScriptGraphNodeResult Execute() override
		{
			++ourExecutions;
			float a = 0.0f, b = 0.0f;
			if (!GetPinData("A", a) || !GetPinData("B", b) || !SetPinData("Result", a + b))
				return ScriptGraphNodeResult::Failure();
			return Finish();
		}
	};

	class BenchAccumulate : public ScriptGraphNode
	{
	public:
		BenchAccumulate()
		{
			AddExecPin("Input", In, false);
			AddExecPin("Output", Out, false);
			AddDataPin("Value", typeid(float), In, false);
		}
		std::string_view GetTitle() const override { return "Accumulate"; }
		std::string_view GetCategory() const override { return "Bench"; }
		ScriptGraphNodeResult Execute() override
		{
			++ourExecutions;
			float value = 0.0f;
			if (!GetPinData("Value", value))
				return ScriptGraphNodeResult::Failure();
			mySum += value;
			return ExitViaPin("Output", Code::Finished);
		}
		double mySum = 0.0;
	};

	void RegisterBenchNodes()
	{
		static const bool registered = [] {
			RegisterScriptGraphBuiltins();
			ScriptGraphRegistry& registry = GetScriptGraphRegistry();
			registry.RegisterNode<BenchLoop>("BenchLoop");
			registry.RegisterNode<BenchIntToFloat>("BenchIntToFloat");
			registry.RegisterNode<BenchAdd>("BenchAdd");
			registry.RegisterNode<BenchAccumulate>("BenchAccumulate");
			return true;
		}();
		(void)registered;
	}

	void BM_LoopThroughPureNodes(benchmark::State& aState)
	{
		RegisterBenchNodes();
		constexpr int iterations = 1'000'000;
		ScriptGraph graph;
		ScriptGraphBuilder builder(&graph);
		auto* event = static_cast<ScriptGraphCustomEvent*>(builder.CreateNode(typeid(ScriptGraphCustomEvent)));
		builder.RegisterEvent(event, "Run");
		auto* loop = static_cast<BenchLoop*>(builder.CreateNode(typeid(BenchLoop)));
		auto* toFloat = static_cast<BenchIntToFloat*>(builder.CreateNode(typeid(BenchIntToFloat)));
		auto* add = static_cast<BenchAdd*>(builder.CreateNode(typeid(BenchAdd)));
		auto* accumulate = static_cast<BenchAccumulate*>(builder.CreateNode(typeid(BenchAccumulate)));
		loop->SetPinValue("Count", iterations);
		add->SetPinValue("B", 0.5f);
		auto link = [&](ScriptGraphNode* aFrom, const char* aFromPin, ScriptGraphNode* aTo, const char* aToPin) {
			builder.Link(aFrom->GetPin(aFromPin).GetId(), aTo->GetPin(aToPin).GetId());
		};
		link(event, "Output", loop, "Input");
		link(loop, "Body", accumulate, "Input");
		link(loop, "Index", toFloat, "A");
		link(toFloat, "Result", add, "A");
		link(add, "Result", accumulate, "Value");

		ourExecutions = 0;
		for (auto _ : aState)
		{
			graph.RunEntryPoint("Run", nullptr);
			benchmark::DoNotOptimize(accumulate->mySum);
		}
		aState.SetItemsProcessed(ourExecutions);
		aState.counters["executions_per_run"] = static_cast<double>(ourExecutions) / static_cast<double>(aState.iterations());
	}
}

BENCHMARK(BM_LoopThroughPureNodes)->Unit(benchmark::kMillisecond);
