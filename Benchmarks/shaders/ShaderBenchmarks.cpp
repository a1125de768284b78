// Run-time shader compile cost per shader (HLSL -> SPIR-V -> GLSL with
// reflection), in this process and as a hot reload compiles it in a
// separate one, reflection of the result, and DDS header parsing.
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/DDSFormat.h>
#include <Korvel/rendering/Shader.h>
#include <Korvel/rendering/ShaderCompileProcess.h>
#include <Korvel/rendering/ShaderInfo.h>
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

namespace
{
	const std::filesystem::path AssetRoot = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets";

	using CompileFunction = bool (*)(std::string_view, Korvel::ShaderStage, std::string_view, Korvel::Shader&);

	// Each iteration compiles into a fresh Shader, so no output carries over between rounds. The
	// path is always Shaders/Engine/<name>.hlsl under the asset root, and the stage is taken from
	// the name alone.
	void CompileEach(benchmark::State& aState, const char* aName, CompileFunction aCompile)
	{
		// The asset root is set on every call, so each benchmark works even when run alone.
		Korvel::SetAssetRoot(AssetRoot.string());
		const std::string path = (AssetRoot / "Shaders/Engine" / (std::string(aName) + ".hlsl")).string();
		for (auto _ : aState)
		{
			Korvel::Shader shader;
			if (!aCompile(aName, Korvel::GetShaderStageFromName(aName), path, shader))
			{
				aState.SkipWithError("compile failed");
				// Leaves after the first failure, so no further rounds time a compile that already
				// failed.
				break;
			}
			// Reading the bytecode size keeps the compile's result observed, so it cannot be
			// dropped as unused.
			benchmark::DoNotOptimize(shader.GetBytecodeSize());
		}
	}

	void CompileEngineShader(benchmark::State& aState, const char* aName)
	{
		CompileEach(aState, aName, Korvel::CompileShaderFromFile);
	}
	BENCHMARK_CAPTURE(CompileEngineShader, FullTexture_VS, "FullTexture_VS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(CompileEngineShader, Default_VS, "Default_VS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(CompileEngineShader, Tonemap_ACES_PS, "Tonemap_ACES_PS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(CompileEngineShader, Deferred_Default_PS, "Deferred_Default_PS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(CompileEngineShader, Deferred_SpotLight_PS, "Deferred_SpotLight_PS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(CompileEngineShader, SSAO_PS, "SSAO_PS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(CompileEngineShader, Shadow_GS, "Shadow_GS")->Unit(benchmark::kMillisecond);

	// A hot reload's compile: the same work in the separate compile program,
	// with its start and glslang's set-up, which the game pays per reload.
	void ReloadEngineShader(benchmark::State& aState, const char* aName)
	{
		// Same loop as CompileEngineShader, with only the compile function swapped, so the two
		// sets of timings differ only in where the compile runs.
		CompileEach(aState, aName, Korvel::CompileShaderFileIsolated);
	}
	BENCHMARK_CAPTURE(ReloadEngineShader, FullTexture_VS, "FullTexture_VS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(ReloadEngineShader, Deferred_Default_PS, "Deferred_Default_PS")->Unit(benchmark::kMillisecond);
	BENCHMARK_CAPTURE(ReloadEngineShader, SSAO_PS, "SSAO_PS")->Unit(benchmark::kMillisecond);

	void ReflectCompiledShader(benchmark::State& aState)
	{
		Korvel::SetAssetRoot(AssetRoot.string());
		Korvel::Shader shader;
		// The compile runs once, before timing; the loop below measures reflection of its bytecode
		// only.
		Korvel::CompileShaderFromFile("Deferred_Default_PS", Korvel::ShaderStage::Pixel,
			(AssetRoot / "Shaders/Engine/Deferred_Default_PS.hlsl").string(), shader);
		for (auto _ : aState)
		{
			const Korvel::ShaderInfo info = Korvel::ReflectShader(shader.GetBytecode(), shader.GetBytecodeSize());
			benchmark::DoNotOptimize(info.myConstantBuffers.size());
		}
	}
	BENCHMARK(ReflectCompiledShader)->Unit(benchmark::kMicrosecond);

	void ParseDdsWithMips(benchmark::State& aState)
	{
		// A 1024x1024 BC3 file with its 11 mips.
		std::vector<uint8_t> file(128, 0);
		// The 128-byte header is written in place with little-endian-style 4-byte stores, and
		// everything else stays zero.
		std::memcpy(file.data(), "DDS ", 4);
		auto put = [&](size_t aOffset, uint32_t aValue) { std::memcpy(file.data() + aOffset, &aValue, 4); };
		put(4, 124);
		put(8, 0x1007);
		put(12, 1024);
		put(16, 1024);
		put(28, 11);
		put(76, 32);
		put(80, 0x4);
		std::memcpy(file.data() + 84, "DXT5", 4);
		size_t bytes = 0;
		// Sums every mip level's block bytes down to 1x1. For example, 1024 gives 256 x 256 x 16 =
		// 1,048,576 bytes, and sizes 2 and 1 each still count one block of 16. The loop ends when
		// size halves to 0, after 11 levels.
		for (uint32_t size = 1024; size >= 1; size /= 2)
		{
			bytes += std::max(1u, size / 4) * std::max(1u, size / 4) * 16;
		}
		// The pixel bytes stay zero; only their count has to match what the header declares.
		file.resize(128 + bytes);
		for (auto _ : aState)
		{
			Korvel::DDSTextureDesc desc;
			// A fresh desc each round keeps one parse's output from feeding the next.
			benchmark::DoNotOptimize(Korvel::ParseDDSTexture(file.data(), file.size(), desc));
		}
	}
	BENCHMARK(ParseDdsWithMips)->Unit(benchmark::kMicrosecond);
}
