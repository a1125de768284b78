// The interpreter's peer: Lua 5.4 runs the loop of BM_LoopThroughPureNodes
// with each node of that graph but the loop as one Lua function call
// (To Float, Add with 0.5, then the accumulation), and the loop as Lua's own
// numeric for. Items are counted as for the graph (four node executions an
// iteration and one more for the loop's end), so the two rates compare the
// same work.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>

namespace
{
	constexpr const char* ourLoop = R"lua(
		local function tofloat(i) return i + 0.0 end
		local function add(a, b) return a + b end
		local function accumulate(sum, value) return sum + value end
		function run(first, last)
			local sum = 0.0
			for i = first, last do
				sum = accumulate(sum, add(tofloat(i), 0.5))
			end
			return sum
		end
	)lua";

	double RunLoop(lua_State* aState, lua_Integer aFirst, lua_Integer aLast)
	{
		lua_getglobal(aState, "run");
		lua_pushinteger(aState, aFirst);
		lua_pushinteger(aState, aLast);
		lua_call(aState, 2, 1);
		const double sum = lua_tonumber(aState, -1);
		lua_pop(aState, 1);
		return sum;
	}

	void BM_LuaLoopThroughFunctions(benchmark::State& aState)
	{
		constexpr int iterations = 1'000'000;
		lua_State* lua = luaL_newstate();
		luaL_openlibs(lua);
		if (luaL_dostring(lua, ourLoop) != LUA_OK)
		{
			aState.SkipWithError(lua_tostring(lua, -1));
			lua_close(lua);
			return;
		}
		const double expected = static_cast<double>(iterations) * (iterations - 1) / 2.0 + 0.5 * iterations;
		if (std::abs(RunLoop(lua, 0, iterations - 1) - expected) > 1e-6 * expected)
		{
			aState.SkipWithError("the Lua loop did not compute the expected sum");
			lua_close(lua);
			return;
		}
		for (auto _ : aState)
		{
			const double sum = RunLoop(lua, 0, iterations - 1);
			benchmark::DoNotOptimize(sum);
		}
		const std::int64_t executions = (static_cast<std::int64_t>(iterations) * 4 + 1) * aState.iterations();
		aState.SetItemsProcessed(executions);
		aState.counters["executions_per_run"] = static_cast<double>(executions) / static_cast<double>(aState.iterations());
		lua_close(lua);
	}
}

BENCHMARK(BM_LuaLoopThroughFunctions)->Unit(benchmark::kMillisecond);
