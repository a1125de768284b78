// The engine's compile of its shaders (every file in Assets/Shaders/Engine)
// against a minimal HLSL pipeline over the same libraries in the same
// program: one glslang parse (includes served from the same folders),
// SPIR-V, SPIRV-Tools' legalisation passes (which HLSL's SPIR-V needs before
// any consumer takes it: opaque locals, inlined calls) and SPIRV-Cross GLSL
// 450 with combined samplers. The difference is what the engine adds:
// declarations read from the source, register tables, reflection, the
// bytecode blob, and what it saves by legalising only the shaders that need it.
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/RendererPipelineStates.h>
#include <Korvel/rendering/Shader.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>
#include <spirv_cross/spirv_glsl.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	const std::filesystem::path AssetRoot = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets";

	struct EngineShader
	{
		std::string name;
		std::string path;
		std::string source;
		Korvel::ShaderStage stage;
	};

	const std::vector<EngineShader>& EngineShaders()
	{
		static const std::vector<EngineShader> shaders = [] {
			std::vector<std::filesystem::path> files;
			for (const auto& entry : std::filesystem::directory_iterator(AssetRoot / "Shaders/Engine"))
				if (entry.path().extension() == ".hlsl")
					files.push_back(entry.path());
			std::sort(files.begin(), files.end());
			std::vector<EngineShader> list;
			for (const std::filesystem::path& entry : files)
			{
				EngineShader shader;
				shader.name = entry.stem().string();
				shader.path = entry.string();
				std::ifstream file(shader.path, std::ios::binary);
				shader.source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
				shader.stage = Korvel::GetShaderStageFromName(shader.name);
				list.push_back(std::move(shader));
			}
			return list;
		}();
		return shaders;
	}

	// Includes from the shader's folder, then the shared folders.
	class FolderIncludes : public glslang::TShader::Includer
	{
	public:
		explicit FolderIncludes(std::filesystem::path aLocal) : myFolders{ std::move(aLocal), AssetRoot / "Shaders/Buffers", AssetRoot / "Shaders/HLSLI", AssetRoot / "Shaders/Shaders" } {}

		IncludeResult* includeLocal(const char* aName, const char*, size_t) override
		{
			for (const std::filesystem::path& folder : myFolders)
			{
				std::ifstream file(folder / aName, std::ios::binary);
				if (!file)
					continue;
				auto* text = new std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
				return new IncludeResult((folder / aName).string(), text->data(), text->size(), text);
			}
			return nullptr;
		}
		IncludeResult* includeSystem(const char* aName, const char* aFrom, size_t aDepth) override { return includeLocal(aName, aFrom, aDepth); }
		void releaseInclude(IncludeResult* aResult) override
		{
			if (aResult)
				delete static_cast<std::string*>(aResult->userData);
			delete aResult;
		}

	private:
		std::vector<std::filesystem::path> myFolders;
	};

	// glslang builds its built-in symbol tables once per stage and process:
	// a trivial shader of each stage pays for them before any run is timed.
	void WarmUp()
	{
		static const bool done = [] {
			glslang::InitializeProcess();
			Korvel::SetAssetRoot(AssetRoot.string());
			EngineShaders();
			const char* const sources[] = {
				"float4 main(uint id : SV_VertexID) : SV_Position { return id; }",
				"float4 main() : SV_Target { return 1; }",
				"struct V { float4 p : SV_Position; }; [maxvertexcount(1)] void main(point V i[1], inout PointStream<V> s) { s.Append(i[0]); }",
			};
			const EShLanguage stages[] = { EShLangVertex, EShLangFragment, EShLangGeometry };
			const EShMessages messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);
			for (int i = 0; i < 3; ++i)
			{
				glslang::TShader shader(stages[i]);
				shader.setStrings(&sources[i], 1);
				shader.setEntryPoint("main");
				shader.setEnvInput(glslang::EShSourceHlsl, stages[i], glslang::EShClientVulkan, 100);
				shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
				shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
				shader.parse(GetDefaultResources(), 100, false, messages);
			}
			return true;
		}();
		(void)done;
	}

	bool MinimalCompile(const EngineShader& aShader)
	{
		const EShLanguage language = aShader.stage == Korvel::ShaderStage::Vertex ? EShLangVertex
			: aShader.stage == Korvel::ShaderStage::Geometry ? EShLangGeometry : EShLangFragment;
		const char* text = aShader.source.c_str();
		const int length = static_cast<int>(aShader.source.size());
		const char* name = aShader.path.c_str();
		glslang::TShader shader(language);
		shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
		shader.setEntryPoint("main");
		shader.setSourceEntryPoint("main");
		shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
		shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
		shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
		shader.setEnvTargetHlslFunctionality1();
		shader.setHlslIoMapping(true);
		shader.setAutoMapBindings(true);
		shader.setAutoMapLocations(true);
		const EShMessages messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);
		FolderIncludes includes(std::filesystem::path(aShader.path).parent_path());
		if (!shader.parse(GetDefaultResources(), 100, false, messages, includes))
			return false;
		glslang::TProgram program;
		program.addShader(&shader);
		if (!program.link(messages) || !program.mapIO())
			return false;
		std::vector<uint32_t> spirv;
		glslang::SpvOptions options;
		options.disableOptimizer = true;
		glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &options);
		// Legalisation as glslang's own HLSL path runs it: the module is not
		// valid before it, so without the validator.
		spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
		optimizer.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char*) {});
		optimizer.RegisterLegalizationPasses();
		spvtools::OptimizerOptions optimizerOptions;
		optimizerOptions.set_run_validator(false);
		std::vector<uint32_t> legal;
		if (!optimizer.Run(spirv.data(), spirv.size(), &legal, optimizerOptions))
			return false;
		spirv_cross::CompilerGLSL glsl(std::move(legal));
		spirv_cross::CompilerGLSL::Options glslOptions;
		glslOptions.version = 450;
		glslOptions.es = false;
		glslOptions.vulkan_semantics = false;
		glslOptions.vertex.support_nonzero_base_instance = false;
		glsl.set_common_options(glslOptions);
		glsl.build_dummy_sampler_for_combined_images();
		glsl.build_combined_image_samplers();
		try
		{
			const std::string out = glsl.compile();
			return !out.empty();
		}
		catch (const spirv_cross::CompilerError&)
		{
			return false;
		}
	}

	bool EngineCompile(const EngineShader& aShader)
	{
		Korvel::Shader shader;
		if (!Korvel::CompileShaderSource(aShader.name, aShader.stage, aShader.source, aShader.path, shader))
			return false;
		benchmark::DoNotOptimize(shader.GetBytecodeSize());
		return true;
	}

	double ThreadCpuMs()
	{
		timespec now{};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
		return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
	}

	template <typename Compile>
	bool CompileAll(benchmark::State& aState, Compile aCompile, const char* aWhich)
	{
		for (const EngineShader& s : EngineShaders())
			if (!aCompile(s))
			{
				aState.SkipWithError((std::string(aWhich) + " compile failed: " + s.name).c_str());
				return false;
			}
		return true;
	}
}

// Every engine shader through the engine's compile step (sources already read).
static void BM_CompileEngineShaders_Engine(benchmark::State& aState)
{
	Korvel::SetAssetRoot(AssetRoot.string());
	WarmUp();
	for (auto _ : aState)
		if (!CompileAll(aState, EngineCompile, "engine"))
			return;
	aState.counters["shaders"] = static_cast<double>(EngineShaders().size());
}
BENCHMARK(BM_CompileEngineShaders_Engine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every engine shader through the minimal pipeline.
static void BM_CompileEngineShaders_Minimal(benchmark::State& aState)
{
	WarmUp();
	for (auto _ : aState)
		if (!CompileAll(aState, MinimalCompile, "minimal"))
			return;
	aState.counters["shaders"] = static_cast<double>(EngineShaders().size());
}
BENCHMARK(BM_CompileEngineShaders_Minimal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The two in one run, alternating (engine-minimal, then minimal-engine) so
// both see the same machine load, each timed in thread CPU time. "ratio":
// the median of the engine / minimal ratios of adjacent sums.
static void BM_CompileEngineShaders_EngineVsMinimal(benchmark::State& aState)
{
	Korvel::SetAssetRoot(AssetRoot.string());
	WarmUp();
	std::vector<double> engine, minimal, ratios;
	for (auto _ : aState)
	{
		double pairTime = 0.0;
		for (int order = 0; order < 2; ++order)
		{
			double engineMs = 0.0, minimalMs = 0.0;
			for (int half = 0; half < 2; ++half)
			{
				const bool engineNow = (half == 0) == (order == 0);
				const double start = ThreadCpuMs();
				if (!(engineNow ? CompileAll(aState, EngineCompile, "engine") : CompileAll(aState, MinimalCompile, "minimal")))
					return;
				(engineNow ? engineMs : minimalMs) = ThreadCpuMs() - start;
			}
			engine.push_back(engineMs);
			minimal.push_back(minimalMs);
			ratios.push_back(engineMs / minimalMs);
			pairTime += engineMs + minimalMs;
		}
		aState.SetIterationTime(pairTime * 1e-3);
	}
	auto median = [](std::vector<double> aValues) {
		std::sort(aValues.begin(), aValues.end());
		return aValues.empty() ? 0.0 : aValues.size() % 2 == 1 ? aValues[aValues.size() / 2] : 0.5 * (aValues[aValues.size() / 2 - 1] + aValues[aValues.size() / 2]);
	};
	aState.counters["shaders"] = static_cast<double>(EngineShaders().size());
	aState.counters["engine_ms"] = median(engine);
	aState.counters["minimal_ms"] = median(minimal);
	aState.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_CompileEngineShaders_EngineVsMinimal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
