// Renderer start-up work on the built-in shaders: fetching (and so
// compiling) the 38 preloaded shaders, and making the 23 fixed pipeline
// states from them, on the repository's asset folder.
#include "HiddenRenderer.h"

#include <benchmark/benchmark.h>

using namespace Korvel;

namespace
{
	// The renderer as the application starts it; null when no GL 4.5 device.
	Renderer* StartRenderer()
	{
		Renderer* renderer = KorvelBenchmark::StartHiddenRenderer();
		// Creation realises the GL objects on the thread that holds the context.
		if (renderer != nullptr)
			renderer->GetGraphicsDevice().MakeCurrent();
		return renderer;
	}

	Renderer* RendererOrSkip(benchmark::State& aState)
	{
		Renderer* renderer = StartRenderer();
		if (renderer == nullptr)
			aState.SkipWithError("no renderer");
		return renderer;
	}

	void PreloadShaders(benchmark::State& aState)
	{
		Renderer* renderer = RendererOrSkip(aState);
		if (renderer == nullptr)
			return;
		// Each round drops the previous round's shaders first, so every fetch compiles.
		for (auto _ : aState)
			renderer->PreloadShaders();
	}
	BENCHMARK(PreloadShaders)->Unit(benchmark::kMillisecond);

	void CreatePipelineStates(benchmark::State& aState)
	{
		Renderer* renderer = RendererOrSkip(aState);
		if (renderer == nullptr)
			return;
		renderer->PreloadShaders();
		for (auto _ : aState)
		{
			if (!renderer->CreatePipelineStates())
				aState.SkipWithError("a pipeline state failed");
		}
	}
	BENCHMARK(CreatePipelineStates)->Unit(benchmark::kMillisecond);

	void PreloadShadersAndCreatePipelineStates(benchmark::State& aState)
	{
		Renderer* renderer = RendererOrSkip(aState);
		if (renderer == nullptr)
			return;
		for (auto _ : aState)
		{
			renderer->PreloadShaders();
			if (!renderer->CreatePipelineStates())
				aState.SkipWithError("a pipeline state failed");
		}
	}
	BENCHMARK(PreloadShadersAndCreatePipelineStates)->Unit(benchmark::kMillisecond);
}
