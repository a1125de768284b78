// Interpreter throughput: one entry point runs a For loop of 1,000,000
// iterations; each iteration runs the loop node and one exec node, which
// pulls a chain of two pure library nodes (To Float, then Add). Items are
// node executions.
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/Nodes/ArithmeticNodes.h>
#include <Korvel/scripting/Nodes/CastNodes.h>
#include <Korvel/scripting/Nodes/FlowControlNodes.h>

#include <CommonUtilities/Vector3.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
	using Code = ScriptGraphNodeResult::Code;
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	std::int64_t ourExecutions = 0;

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
			if (!GetPinData(myValue, value))
				return ScriptGraphNodeResult::Failure();
			mySum += value;
			return ExitViaPin(myOutput, Code::Finished);
		}
		double mySum = 0.0;

	private:
		ScriptGraphPinSlot myValue = DeclarePinSlot("Value");
		ScriptGraphPinSlot myOutput = DeclarePinSlot("Output");
	};

	void RegisterBenchNodes()
	{
		static const bool registered = [] {
			RegisterScriptGraphBuiltins();
			ScriptGraphRegistry& registry = GetScriptGraphRegistry();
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
		ScriptGraphNode* loop = builder.CreateNode(typeid(SGNode_FlowFor));
		ScriptGraphNode* toFloat = builder.CreateNode(typeid(SGNode_CastsToFloat));
		ScriptGraphNode* add = builder.CreateNode(typeid(SGNode_MathAdd));
		auto* accumulate = static_cast<BenchAccumulate*>(builder.CreateNode(typeid(BenchAccumulate)));
		loop->SetPinValue("First Index", 0);
		loop->SetPinValue("Last Index", iterations - 1);
		// Linking types the wildcard pins; the unlinked "B" is typed here.
		add->GetPin("B").SetValueType(typeid(float));
		add->SetPinValue("B", 0.5f);
		auto link = [&](ScriptGraphNode* aFrom, const char* aFromPin, ScriptGraphNode* aTo, const char* aToPin) {
			builder.Link(aFrom->GetPin(aFromPin).GetId(), aTo->GetPin(aToPin).GetId());
		};
		link(event, "Output", loop, "Input");
		link(loop, "Loop Body", accumulate, "Input");
		link(loop, "Index", toFloat, "A");
		link(toFloat, "Result", add, "A");
		link(add, "Result", accumulate, "Value");

		// The sum of (i + 0.5) for i below the count proves the chain ran.
		graph.RunEntryPoint("Run", nullptr);
		const double expected = static_cast<double>(iterations) * (iterations - 1) / 2.0 + 0.5 * iterations;
		if (std::abs(accumulate->mySum - expected) > 1e-6 * expected)
		{
			aState.SkipWithError("the graph did not compute the expected sum");
			return;
		}

		ourExecutions = 0;
		for (auto _ : aState)
		{
			graph.RunEntryPoint("Run", nullptr);
			benchmark::DoNotOptimize(accumulate->mySum);
		}
		// The accumulator counts itself; each accumulation pulls the two pure
		// library nodes once, and the loop runs once more than its body.
		const std::int64_t executions = ourExecutions * 4 + static_cast<std::int64_t>(aState.iterations());
		aState.SetItemsProcessed(executions);
		aState.counters["executions_per_run"] = static_cast<double>(executions) / static_cast<double>(aState.iterations());
	}
}

BENCHMARK(BM_LoopThroughPureNodes)->Unit(benchmark::kMillisecond);

namespace
{
	// One evaluation of a wildcard Add of two Vector3f values, outside a
	// graph: two wildcard reads (each making and dropping a value through the
	// registry), the type checks and the write.
	void BM_WildcardAddVector3(benchmark::State& aState)
	{
		RegisterBenchNodes();
		SGNode_MathAdd add;
		for (const char* pin : { "A", "B", "Result" })
			add.GetPin(pin).SetValueType(typeid(CommonUtilities::Vector3<float>));
		add.SetPinValue("A", CommonUtilities::Vector3<float>(1.0f, 2.0f, 3.0f));
		add.SetPinValue("B", CommonUtilities::Vector3<float>(0.5f, 0.5f, 0.5f));
		for (auto _ : aState)
		{
			const ScriptGraphNodeResult result = add.Execute();
			benchmark::DoNotOptimize(result);
		}
		aState.SetItemsProcessed(aState.iterations());
	}
}

BENCHMARK(BM_WildcardAddVector3);
