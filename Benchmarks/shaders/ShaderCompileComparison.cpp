// The engine's compile of its 38 preloaded shaders against a minimal HLSL
// pipeline over the same libraries in the same program: one glslang parse
// (includes served from the same folders), SPIR-V, and SPIRV-Cross GLSL with
// combined samplers. The difference is what the engine adds: declarations
// read from the source, register tables, reflection, the bytecode blob.
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/RendererPipelineStates.h>
#include <Korvel/rendering/Shader.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <benchmark/benchmark.h>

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
			std::vector<EngineShader> list;
			for (const char* name : Korvel::PreloadedShaderNames)
			{
				EngineShader shader;
				shader.name = name;
				shader.path = (AssetRoot / "Shaders/Engine" / (shader.name + ".hlsl")).string();
				std::ifstream file(shader.path, std::ios::binary);
				shader.source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
				shader.stage = Korvel::GetShaderStageFromName(name);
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
		spirv_cross::CompilerGLSL glsl(std::move(spirv));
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
}

// All 38 through the engine's compile step (sources already read).
static void BM_CompileEngineShaders38_Engine(benchmark::State& aState)
{
	Korvel::SetAssetRoot(AssetRoot.string());
	WarmUp();
	for (auto _ : aState)
		for (const EngineShader& s : EngineShaders())
		{
			Korvel::Shader shader;
			if (!Korvel::CompileShaderSource(s.name, s.stage, s.source, s.path, shader))
			{
				aState.SkipWithError(("engine compile failed: " + s.name).c_str());
				return;
			}
			benchmark::DoNotOptimize(shader.GetBytecodeSize());
		}
	aState.counters["shaders"] = static_cast<double>(EngineShaders().size());
}
BENCHMARK(BM_CompileEngineShaders38_Engine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// All 38 through the minimal pipeline.
static void BM_CompileEngineShaders38_Minimal(benchmark::State& aState)
{
	WarmUp();
	for (auto _ : aState)
		for (const EngineShader& s : EngineShaders())
			if (!MinimalCompile(s))
			{
				aState.SkipWithError(("minimal compile failed: " + s.name).c_str());
				return;
			}
	aState.counters["shaders"] = static_cast<double>(EngineShaders().size());
}
BENCHMARK(BM_CompileEngineShaders38_Minimal)->Unit(benchmark::kMillisecond)->MinTime(2.0);
