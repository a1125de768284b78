// One frame of a scene of 1,000 static meshes (200 distinct meshes, five
// instances each) and 64 point lights at 1280 x 720: the main thread's
// recording (queue preparation and every pass into the command list) and
// the render thread's replay (executing the list and presenting) apart.
// Run with LP_NUM_THREADS set for llvmpipe's rasteriser threads.
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Light.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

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
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
			return nullptr;
		SDL_Window* window = SDL_CreateWindow("benchmark", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		if (window == nullptr)
			return nullptr;
		SetAssetRoot(KORVEL_SOURCE_DIR "/Assets");
		AssetManager::Get()->Init();
		Renderer::Create();
		if (!Renderer::Get()->Init(window))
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

	// What the application's render step does on the main thread.
	void Record(Scene& aScene)
	{
		Renderer& renderer = *Renderer::Get();
		aScene.queue.Clear();
		for (RenderItem& item : aScene.items)
			aScene.queue.SubmitModel(&item);
		for (const std::unique_ptr<PointLightInstance>& light : aScene.lights)
			aScene.queue.SubmitLight(light.get());
		aScene.queue.Prepare(aScene.camera.GetPosition());
		aScene.list.Begin();
		renderer.BeginFrame(aScene.list);
		renderer.RenderFrame(aScene.list, aScene.camera, aScene.queue, 1.0f, 0.016f);
		aScene.list.Finish();
	}

	void FrameRecording(benchmark::State& aState)
	{
		Scene* scene = StartScene();
		if (scene == nullptr)
		{
			aState.SkipWithError("no renderer");
			return;
		}
		// The first frame creates the meshes' buffers.
		Record(*scene);
		Renderer::Get()->ExecuteCommandList(scene->list);
		Renderer::Get()->Present();
		for (auto _ : aState)
			Record(*scene);
		aState.counters["instances"] = double(scene->queue.GetInstanceTransforms().size());
	}
	BENCHMARK(FrameRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

	void FrameReplay(benchmark::State& aState)
	{
		Scene* scene = StartScene();
		if (scene == nullptr)
		{
			aState.SkipWithError("no renderer");
			return;
		}
		for (auto _ : aState)
		{
			aState.PauseTiming();
			Record(*scene);
			aState.ResumeTiming();
			Renderer::Get()->ExecuteCommandList(scene->list);
			Renderer::Get()->Present();
		}
	}
	BENCHMARK(FrameReplay)->Unit(benchmark::kMillisecond)->UseRealTime();
}
