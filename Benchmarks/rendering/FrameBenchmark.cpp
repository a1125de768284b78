// One frame of a scene of 1,000 static meshes (200 distinct meshes, five
// instances each) and 64 point lights at 1280 x 720: the main thread's
// recording (queue preparation and every pass into the command list) and
// the render thread's replay (executing the list and presenting) apart, and
// the post-processing chain's replay on its own.
// Run with LP_NUM_THREADS set for llvmpipe's rasteriser threads.
#include "HiddenRenderer.h"

#include <Korvel/assets/MeshAsset.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Light.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Korvel;
using Vector3f = CommonUtilities::Vector3<float>;
using Matrix = CommonUtilities::Matrix4x4<float>;

namespace
{
	constexpr int DistinctMeshes = 200;
	constexpr int InstancesPerMesh = 5;
	constexpr int LightCount = 64;

	// A box with its own proportions: 24 corners, 12 triangles.
	std::shared_ptr<MeshAsset> MakeBox(int aIndex)
	{
		const Vector3f half{20.0f + float(aIndex % 7) * 3.0f, 20.0f + float(aIndex % 5) * 4.0f, 20.0f + float(aIndex % 3) * 5.0f};
		const float faces[6][9] = {{1, 0, 0, 0, 0, 1, 0, 1, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 0, 0, 1},
			{0, -1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {0, 0, -1, 1, 0, 0, 0, 1, 0}};
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		for (const auto& face : faces)
		{
			const uint32_t first = uint32_t(vertices.size());
			const Vector3f n{face[0], face[1], face[2]}, u{face[3], face[4], face[5]}, v{face[6], face[7], face[8]};
			for (const auto& corner : {std::pair{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}})
			{
				MeshVertex vertex{};
				const Vector3f p = n + u * corner.first + v * corner.second;
				vertex.position = {p.x * half.x, p.y * half.y, p.z * half.z, 1.0f};
				vertex.normal = n;
				vertex.tangent = u;
				vertex.uv0 = {(corner.first + 1.0f) * 0.5f, (corner.second + 1.0f) * 0.5f};
				vertices.push_back(vertex);
			}
			indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
		}
		auto asset = std::make_shared<MeshAsset>();
		asset->SetName("SM_Box" + std::to_string(aIndex));
		SubMesh subMesh;
		subMesh.vertexCount = uint32_t(vertices.size());
		subMesh.indexCount = uint32_t(indices.size());
		asset->GetRenderMesh().SetData({subMesh}, std::move(vertices), std::move(indices), {-half.x, -half.y, -half.z, half.x, half.y, half.z},
			{0, 0, 0, half.Length()});
		return asset;
	}

	struct Scene
	{
		Camera camera{90.0f, 1.0f, 50000.0f, 1280, 720};
		std::vector<std::shared_ptr<MeshAsset>> meshes;
		std::vector<RenderItem> items;
		std::vector<std::unique_ptr<PointLightInstance>> lights;
		RenderQueue queue;
		GraphicsCommandList list;
	};

	// The renderer on a hidden 1280 x 720 window and the scene; null without a device.
	Scene* StartScene()
	{
		static std::unique_ptr<Scene> scene;
		if (scene)
			return scene.get();
		if (KorvelBenchmark::StartHiddenRenderer() == nullptr)
			return nullptr;
		Renderer::Get()->SetVsync(false);

		scene = std::make_unique<Scene>();
		if (!Renderer::Get()->CreateCommandList("CommandList_0", scene->list))
			return nullptr;
		// A field of boxes 40 across and 25 deep in front of a camera above it.
		const Vector3f eye{0.0f, 900.0f, -1200.0f};
		const Vector3f forward = (Vector3f{0.0f, 0.0f, 1200.0f} - eye).GetNormalized();
		const Vector3f right{1.0f, 0.0f, 0.0f};
		const Vector3f up = forward.Cross(right);
		scene->camera.SetTransform(Matrix(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, eye.x, eye.y, eye.z, 1));
		for (int i = 0; i < DistinctMeshes; ++i)
			scene->meshes.push_back(MakeBox(i));
		scene->items.resize(DistinctMeshes * InstancesPerMesh);
		for (int i = 0; i < DistinctMeshes * InstancesPerMesh; ++i)
		{
			RenderItem& item = scene->items[size_t(i)];
			item.myModel = std::make_shared<Model>();
			item.myModel->Init("Box", scene->meshes[size_t(i % DistinctMeshes)]);
			item.myTransform = Matrix::CreateTranslation({float(i % 40) * 120.0f - 2400.0f, 40.0f, float(i / 40) * 120.0f});
		}
		for (int i = 0; i < LightCount; ++i)
		{
			auto light = std::make_unique<PointLightInstance>();
			light->myData.myPosition[0] = float(i % 8) * 600.0f - 2100.0f;
			light->myData.myPosition[1] = 150.0f;
			light->myData.myPosition[2] = float(i / 8) * 380.0f;
			light->myData.myRadius = 500.0f;
			light->myData.myColor[0] = light->myData.myColor[1] = light->myData.myColor[2] = 1.0f;
			light->myData.myIntensity = 20000.0f;
			light->Setup();
			scene->lights.push_back(std::move(light));
		}
		// Recording takes the context only for the uploads of the first frame.
		Renderer::Get()->GetGraphicsDevice().MakeCurrent();
		return scene.get();
	}

	// The scene, or null with the benchmark marked as skipped.
	Scene* StartScene(benchmark::State& aState)
	{
		Scene* scene = StartScene();
		if (scene == nullptr)
			aState.SkipWithError("no renderer");
		return scene;
	}

	// What the application's render step does on the main thread, with the
	// given lights (owning or plain pointers).
	template <typename LightRange>
	void RecordWith(Scene& aScene, const LightRange& aLights)
	{
		Renderer& renderer = *Renderer::Get();
		aScene.queue.Clear();
		for (RenderItem& item : aScene.items)
			aScene.queue.SubmitModel(&item);
		for (const auto& light : aLights)
			aScene.queue.SubmitLight(&*light);
		aScene.queue.Prepare(aScene.camera.GetPosition());
		aScene.list.Begin();
		renderer.BeginFrame(aScene.list);
		renderer.RenderFrame(aScene.list, aScene.camera, aScene.queue, 1.0f, 0.016f);
		aScene.list.Finish();
	}

	void Record(Scene& aScene) { RecordWith(aScene, aScene.lights); }

	void FrameRecording(benchmark::State& aState)
	{
		Scene* scene = StartScene(aState);
		if (scene == nullptr)
			return;
		// The first frame creates the meshes' buffers.
		Record(*scene);
		Renderer::Get()->ExecuteCommandList(scene->list);
		Renderer::Get()->Present();
		for (auto _ : aState)
			Record(*scene);
		aState.counters["instances"] = double(scene->queue.GetInstanceTransforms().size());
	}
	BENCHMARK(FrameRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

	// User and system time of the whole process, llvmpipe's rasteriser
	// threads included: on a loaded machine steadier than the wall clock.
	double ProcessCpuSeconds()
	{
		rusage usage{};
		getrusage(RUSAGE_SELF, &usage);
		return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
	}

	// Replays of recorded lists as the render thread does them (execute and
	// present), called with the benchmark's clock paused: it runs over the
	// replay alone. Adds up the CPU time of all threads the replays took.
	struct Replays
	{
		double cpuSeconds = 0.0;

		void Run(benchmark::State& aState, GraphicsCommandList& aList)
		{
			const double start = ProcessCpuSeconds();
			aState.ResumeTiming();
			Renderer::Get()->ExecuteCommandList(aList);
			Renderer::Get()->Present();
			aState.PauseTiming();
			cpuSeconds += ProcessCpuSeconds() - start;
		}

		// CPU milliseconds of all threads per replay.
		void Report(benchmark::State& aState) const
		{
			aState.counters["replay_cpu_ms"] = benchmark::Counter(cpuSeconds * 1000.0, benchmark::Counter::kAvgIterations);
		}
	};

	// Each frame recorded untimed, then its replay timed.
	void ReplayFrames(benchmark::State& aState, Scene& aScene)
	{
		Replays replays;
		for (auto _ : aState)
		{
			aState.PauseTiming();
			Record(aScene);
			replays.Run(aState, aScene.list);
			aState.ResumeTiming();
		}
		replays.Report(aState);
	}

	void FrameReplay(benchmark::State& aState)
	{
		if (Scene* scene = StartScene(aState))
			ReplayFrames(aState, *scene);
	}
	BENCHMARK(FrameReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

	// The shadow passes: the same frame with 4 of its 64 lights casting
	// shadows (a directional light's three cascades, a spot light's map and
	// two point lights' cube maps, each drawing all 1,000 boxes; argument 15)
	// against the frame where those four cast none (0); the difference between
	// the two replays is what the shadow passes and their sampling cost. The
	// arguments 1, 2 and 12 let only the directional light, the spot light or
	// the two point lights cast. A map whose light and casters did not move
	// is kept, so in this still scene the maps are drawn once; with bit 16
	// (arguments 31 and 17) every map is drawn again each frame, as after a
	// move. The counter "record_ms" times the recording that follows each
	// replay; ShadowPassRecording times recording alone.
	struct ShadowLights
	{
		DirectionalLightInstance directional;
		SpotLightInstance spot;
		PointLightInstance points[2];
		std::vector<LightInstance*> all;
	};

	ShadowLights& StartShadowLights(Scene& aScene)
	{
		static std::unique_ptr<ShadowLights> lights;
		if (lights)
			return *lights;
		lights = std::make_unique<ShadowLights>();
		const Vector3f sun = Vector3f{0.4f, -1.0f, 0.3f}.GetNormalized();
		lights->directional.myData.myDirection[0] = sun.x;
		lights->directional.myData.myDirection[1] = sun.y;
		lights->directional.myData.myDirection[2] = sun.z;
		lights->directional.myData.myColor[0] = lights->directional.myData.myColor[1] = lights->directional.myData.myColor[2] = 1.0f;
		lights->directional.myData.myIntensity = 0.5f;
		lights->directional.Setup();
		lights->directional.UpdateCascades(aScene.camera, DirectionalLightInstance::GetCascadeSplits(aScene.camera));
		// A spot light straight down over the middle of the field.
		const Matrix spotWorld(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 600, 1500, 1);
		lights->spot.myData.myPosition[1] = 600.0f;
		lights->spot.myData.myPosition[2] = 1500.0f;
		lights->spot.myData.myDirection[1] = -1.0f;
		lights->spot.myData.myView = spotWorld.GetFastInverse();
		lights->spot.myData.myRadius = 1500.0f;
		lights->spot.myData.myInnerAngle = 0.6f;
		lights->spot.myData.myOuterAngle = 0.8f;
		lights->spot.myData.myColor[0] = lights->spot.myData.myColor[1] = lights->spot.myData.myColor[2] = 1.0f;
		lights->spot.myData.myIntensity = 200000.0f;
		lights->spot.myCastsShadows = true;
		lights->spot.myShadowMapResolution = 1024;
		lights->spot.Setup();
		for (int i = 0; i < 2; ++i)
		{
			PointLightInstance& point = lights->points[i];
			const Vector3f position{float(i) * 1200.0f - 600.0f, 300.0f, 900.0f};
			point.myData.myPosition[0] = position.x;
			point.myData.myPosition[1] = position.y;
			point.myData.myPosition[2] = position.z;
			point.myData.myView = Matrix::CreateTranslation(position).GetFastInverse();
			point.myData.myRadius = 1000.0f;
			point.myData.myColor[0] = point.myData.myColor[1] = point.myData.myColor[2] = 1.0f;
			point.myData.myIntensity = 50000.0f;
			point.myCastsShadows = true;
			point.myShadowMapResolution = 512;
			point.Setup();
		}
		// The four take the places of the scene's first four point lights.
		lights->all = {&lights->directional, &lights->spot, &lights->points[0], &lights->points[1]};
		for (size_t i = 4; i < aScene.lights.size(); ++i)
			lights->all.push_back(aScene.lights[i].get());
		return *lights;
	}

	void ShadowPasses(benchmark::State& aState)
	{
		Scene* scene = StartScene(aState);
		if (scene == nullptr)
			return;
		ShadowLights& lights = StartShadowLights(*scene);
		// The argument says which of the four cast: bit 0 the directional
		// light, bit 1 the spot light, bits 2 and 3 the point lights.
		const int64_t mask = aState.range(0);
		int shadowed = 0;
		for (int i = 0; i < 4; ++i)
		{
			lights.all[size_t(i)]->myData.myCastsShadows = (mask >> i) & 1;
			shadowed += int((mask >> i) & 1);
		}
		const bool redraw = (mask & 16) != 0;
		double recordSeconds = 0.0;
		Replays replays;
		for (auto _ : aState)
		{
			aState.PauseTiming();
			if (redraw)
			{
				// As after a move of the casters or the camera.
				lights.directional.myCascadeSignatures = {0, 0, 0};
				lights.spot.myShadowSignature = 0;
				lights.points[0].myShadowSignature = lights.points[1].myShadowSignature = 0;
			}
			const auto start = std::chrono::steady_clock::now();
			RecordWith(*scene, lights.all);
			recordSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			replays.Run(aState, scene->list);
			aState.ResumeTiming();
		}
		aState.counters["record_ms"] = benchmark::Counter(recordSeconds * 1000.0 / double(std::max<benchmark::IterationCount>(aState.iterations(), 1)));
		replays.Report(aState);
		aState.counters["shadowed_lights"] = double(shadowed);
	}
	BENCHMARK(ShadowPasses)->Arg(0)->Arg(15)->Arg(1)->Arg(2)->Arg(12)->Arg(31)->Arg(17)->Unit(benchmark::kMillisecond)->UseRealTime();

	// Recording alone, with the four lights casting (15) or not (0).
	void ShadowPassRecording(benchmark::State& aState)
	{
		Scene* scene = StartScene(aState);
		if (scene == nullptr)
			return;
		ShadowLights& lights = StartShadowLights(*scene);
		for (int i = 0; i < 4; ++i)
			lights.all[size_t(i)]->myData.myCastsShadows = (aState.range(0) >> i) & 1;
		// The first frame makes the buffers.
		RecordWith(*scene, lights.all);
		Renderer::Get()->ExecuteCommandList(scene->list);
		Renderer::Get()->Present();
		for (auto _ : aState)
			RecordWith(*scene, lights.all);
	}
	BENCHMARK(ShadowPassRecording)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

	// The post-processing chain alone (luminance, bloom, tone mapping, FXAA,
	// the transition and the copy out) on the lit scene a full frame left in
	// "HDRBuffer": recorded into a list of its own and replayed.
	void PostProcessingReplay(benchmark::State& aState)
	{
		Scene* scene = StartScene(aState);
		if (scene == nullptr)
			return;
		Renderer& renderer = *Renderer::Get();
		Record(*scene);
		renderer.ExecuteCommandList(scene->list);
		renderer.Present();
		Replays replays;
		for (auto _ : aState)
		{
			aState.PauseTiming();
			GraphicsCommandList& list = scene->list;
			list.Begin();
			list.BindSamplers(renderer.GetSamplers().data(), uint32_t(renderer.GetSamplers().size()), 0, ShaderStageMask::Pixel);
			renderer.UpdateFrameBuffer(scene->camera, 0.016f, 1.0f, list);
			renderer.UpdateConstantBuffer(list, uint8_t(ConstantBufferSlot::Game), &renderer.GetGameBufferData(), sizeof(GameBufferData), 9,
				ShaderStageMask::Vertex | ShaderStageMask::Pixel);
			renderer.RenderPostProcessing(list);
			list.Finish();
			replays.Run(aState, list);
			aState.ResumeTiming();
		}
		replays.Report(aState);
		aState.counters["bloom"] = renderer.IsBloomEnabled() ? 1.0 : 0.0;
		aState.counters["fxaa"] = renderer.IsFXAAEnabled() ? 1.0 : 0.0;
	}
	BENCHMARK(PostProcessingReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

	// The whole frame's replay with the ambient occlusion chain off (0) and on
	// (1): the difference is what the occlusion and its blur cost.
	void AmbientOcclusionReplay(benchmark::State& aState)
	{
		Scene* scene = StartScene(aState);
		if (scene == nullptr)
			return;
		Renderer& renderer = *Renderer::Get();
		const bool wanted = aState.range(0) != 0;
		if (renderer.IsSSAOEnabled() != wanted)
			renderer.ToggleSSAO();
		ReplayFrames(aState, *scene);
		if (!renderer.IsSSAOEnabled())
			renderer.ToggleSSAO();
	}
	BENCHMARK(AmbientOcclusionReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
