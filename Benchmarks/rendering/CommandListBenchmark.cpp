// Recording and replaying a frame of 10,000 draws: per draw a pipeline
// state, a constant-buffer write (map-discard), its binding and the draw,
// as the model draw code records them.
#include <Korvel/rendering/GraphicsCommandList.h>
#include <Korvel/rendering/GraphicsDevice.h>

#include <Platform/Graphics/Compiler/ShaderBytecode.h>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

using namespace Korvel;

namespace
{
	constexpr int DrawCount = 10000;

	std::vector<uint8_t> Bytecode(Platform::ShaderCompiler::Stage aStage, const char* aGlsl)
	{
		Platform::ShaderCompiler::CompiledShader code;
		code.myStage = aStage;
		code.myGlsl = aGlsl;
		if (aStage == Platform::ShaderCompiler::Stage::Pixel)
			code.myUniformBlocks = {{"Object", 1, 17, 176}};
		return Platform::ShaderCompiler::WriteShaderBytecode(code);
	}

	struct Scene
	{
		SDL_Window* window = nullptr;
		std::unique_ptr<GraphicsDevice> device;
		Texture backBuffer, depthBuffer, target;
		PipelineState states[2];
		Buffer objectBuffer;
		GraphicsCommandList list;

		bool Init()
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
				return false;
			window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			device = std::make_unique<GraphicsDevice>();
			if (!window || !device->Init(window, backBuffer, depthBuffer))
				return false;
			const float clear[4] = {0, 0, 0, 0};
			if (!device->CreateTexture("Target", 64, 64, uint32_t(Gfx::Format::R8G8B8A8_Unorm), TextureFlags::RenderTarget, target, clear))
				return false;
			const auto vs = Bytecode(Platform::ShaderCompiler::Stage::Vertex, R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(float(gl_VertexID & 1) * 0.1, float(gl_VertexID >> 1) * 0.1, 0.5, 1.0); }
)");
			const auto ps = Bytecode(Platform::ShaderCompiler::Stage::Pixel, R"(#version 450
layout(std140, binding = 17) uniform Object { vec4 color; mat4 world; mat4 other; };
layout(location = 0) out vec4 result;
void main() { result = color; }
)");
			for (int i = 0; i < 2; ++i)
			{
				PipelineStateDesc desc;
				desc.myName = i == 0 ? "BenchA" : "BenchB";
				desc.myVertexShader = {vs.data(), vs.size()};
				desc.myPixelShader = {ps.data(), ps.size()};
				desc.myTopology = Topology::TriangleList;
				desc.myBlendMode = uint8_t(i);
				if (!device->CreatePipelineState(desc, states[i]))
					return false;
			}
			return device->CreateConstantBuffer("Object Buffer", 176, objectBuffer) &&
				device->CreateCommandList("BenchList", list);
		}

		// With state changes every draw alternates two pipeline states and
		// writes its own constants; without, all draws share both.
		void Record(bool aStateChanges)
		{
			list.Begin();
			list.SetRenderTarget(&target, nullptr);
			float object[44] = {};
			for (int i = 0; i < DrawCount; ++i)
			{
				list.SetPSO(states[aStateChanges ? (i & 1) : 0]);
				object[0] = float(i) / DrawCount;
				if (aStateChanges || i == 0)
					list.UpdateBuffer(objectBuffer, object, sizeof(object));
				list.BindConstantBuffer(objectBuffer, 1, ShaderStageMask::Vertex | ShaderStageMask::Pixel);
				list.Draw(3, 0);
			}
			list.Finish();
		}

		~Scene()
		{
			list.Begin();
			states[0] = {};
			states[1] = {};
			objectBuffer = {};
			target = {};
			backBuffer = {};
			depthBuffer = {};
			device.reset();
			if (window)
				SDL_DestroyWindow(window);
		}
	};

	Scene& GetScene()
	{
		static Scene scene;
		static const bool ok = scene.Init();
		if (!ok)
			std::abort();
		return scene;
	}

	void RecordDraws(benchmark::State& aState)
	{
		Scene& scene = GetScene();
		for (auto _ : aState)
			scene.Record(aState.range(0) != 0);
		aState.SetItemsProcessed(aState.iterations() * DrawCount);
	}
	BENCHMARK(RecordDraws)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

	void ReplayDraws(benchmark::State& aState)
	{
		Scene& scene = GetScene();
		scene.Record(aState.range(0) != 0);
		Gfx::Context& immediate = *scene.device->GetImmediateContext();
		// The first replay links programs and makes the driver's state variants.
		immediate.ExecuteCommandList(scene.list.GetFinishedList(), false);
		glFinish();
		for (auto _ : aState)
		{
			immediate.ExecuteCommandList(scene.list.GetFinishedList(), false);
			glFinish(); // count the driver's work too
		}
		aState.SetItemsProcessed(aState.iterations() * DrawCount);
	}
	BENCHMARK(ReplayDraws)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}
