// Whole frames on Mesa offscreen at 320 x 180: a scene built in the test
// (a floor, a cube, a directional and a point light, two sprites, a text,
// a video), recorded, executed and read back. Pixels are probed with
// tolerances; one level view is compared with a stored picture (the last
// case).
#include "../Support/RendererStartup.h"
#include "../Textures/DdsFileBuilder.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/layers/SceneLayer.h>
#include <Korvel/particles/ParticleSystem.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Font.h>
#include <Korvel/rendering/Light.h>
#include <Korvel/rendering/Material.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/Sprite.h>
#include <Korvel/rendering/TextMesh.h>
#include <Korvel/video/Video.h>

#include <Platform/Graphics/GLExecutor.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Korvel;
using Vector3f = CommonUtilities::Vector3<float>;
using Matrix = CommonUtilities::Matrix4x4<float>;

namespace
{
	constexpr int Width = 320;
	constexpr int Height = 180;

	struct Pixel
	{
		int r, g, b;
		int Sum() const { return r + g + b; }
	};

	// One quad per face: corners clockwise seen from outside (the engine's
	// front faces), normals and tangents along the face.
	void AddFace(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, const Vector3f& aCentre, const Vector3f& aNormal,
		const Vector3f& aU, const Vector3f& aV, float aHalf)
	{
		const uint32_t first = uint32_t(aVertices.size());
		const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
		for (const auto& corner : corners)
		{
			MeshVertex vertex{};
			const Vector3f position = aCentre + (aNormal + aU * corner[0] + aV * corner[1]) * aHalf;
			vertex.position = {position.x, position.y, position.z, 1.0f};
			vertex.color = {1.0f, 1.0f, 1.0f, 1.0f};
			vertex.normal = aNormal;
			vertex.tangent = aU;
			vertex.uv0 = {(corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f};
			aVertices.push_back(vertex);
		}
		aIndices.insert(aIndices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
	}

	// One sub-mesh of all the indices, with the given bounds.
	template <class Asset>
	std::shared_ptr<Asset> MakeAsset(const char* aName, std::vector<MeshVertex> aVertices, std::vector<uint32_t> aIndices, const Mesh::Box& aBox,
		const Mesh::Sphere& aSphere)
	{
		auto asset = std::make_shared<Asset>();
		asset->SetName(aName);
		SubMesh subMesh;
		subMesh.vertexCount = uint32_t(aVertices.size());
		subMesh.indexCount = uint32_t(aIndices.size());
		asset->GetRenderMesh().SetData({subMesh}, std::move(aVertices), std::move(aIndices), aBox, aSphere);
		return asset;
	}

	// A mesh's own bounds: the box of its vertices, and the sphere about the
	// box's centre through the farthest of them.
	std::pair<Mesh::Box, Mesh::Sphere> BoundsOf(const std::vector<MeshVertex>& aVertices)
	{
		Mesh::Box box{FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
		for (const MeshVertex& vertex : aVertices)
		{
			const float position[3] = {vertex.position.x, vertex.position.y, vertex.position.z};
			for (size_t i = 0; i < 3; ++i)
			{
				box[i] = std::min(box[i], position[i]);
				box[i + 3] = std::max(box[i + 3], position[i]);
			}
		}
		const Vector3f centre{(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
		float radius = 0.0f;
		for (const MeshVertex& vertex : aVertices)
			radius = std::max(radius, (Vector3f{vertex.position.x, vertex.position.y, vertex.position.z} - centre).Length());
		return {box, {centre.x, centre.y, centre.z, radius}};
	}

	// aRadius: of the bounds about the mesh's origin (wide enough for any test mesh unless given).
	std::shared_ptr<MeshAsset> MakeMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices,
		float aRadius = 1800.0f)
	{
		const float half = std::min(aRadius, 1000.0f);
		return MakeAsset<MeshAsset>(aName, aVertices, aIndices, {-half, -half, -half, half, half, half}, {0, 0, 0, aRadius});
	}

	// With the bounds of its vertices, as a mesh file gives them.
	std::shared_ptr<MeshAsset> MakeBoundedMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices)
	{
		const auto [box, sphere] = BoundsOf(aVertices);
		return MakeAsset<MeshAsset>(aName, aVertices, aIndices, box, sphere);
	}

	// aVertices moved by bone 0 alone, bounded in the bind pose.
	std::shared_ptr<SkeletonMeshAsset> MakeSkinnedMeshAsset(const char* aName, std::vector<MeshVertex> aVertices, const std::vector<uint32_t>& aIndices)
	{
		for (MeshVertex& vertex : aVertices)
		{
			vertex.jointIds = {0, 0, 0, 0};
			vertex.skinWeights = {1.0f, 0.0f, 0.0f, 0.0f};
		}
		const auto [box, sphere] = BoundsOf(aVertices);
		return MakeAsset<SkeletonMeshAsset>(aName, std::move(aVertices), aIndices, box, sphere);
	}

	// A unit-normal face basis: U x V = -normal, so the corners run clockwise seen from outside.
	struct FaceBasis
	{
		Vector3f normal, u, v;
	};
	constexpr std::array<std::array<float, 9>, 6> CubeFaces = {{
		{1, 0, 0, 0, 0, 1, 0, 1, 0},
		{-1, 0, 0, 0, 1, 0, 0, 0, 1},
		{0, 1, 0, 1, 0, 0, 0, 0, 1},
		{0, -1, 0, 0, 0, 1, 1, 0, 0},
		{0, 0, 1, 0, 1, 0, 1, 0, 0},
		{0, 0, -1, 1, 0, 0, 0, 1, 0},
	}};

	// A cube of side 2 x aHalf about aCentre.
	void AddCube(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, const Vector3f& aCentre, float aHalf)
	{
		for (const auto& face : CubeFaces)
			AddFace(aVertices, aIndices, aCentre, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, aHalf);
	}

	// A cube of side 100 about its origin, moved by bone 0 alone.
	std::shared_ptr<AnimatedModel> MakeSkinnedCube(const std::string& aName)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		AddCube(vertices, indices, {0, 0, 0}, 50.0f);
		auto model = std::make_shared<AnimatedModel>();
		model->Init(aName, MakeSkinnedMeshAsset(("SK_" + aName).c_str(), std::move(vertices), indices));
		return model;
	}

	size_t DifferingBytes(const std::vector<uint8_t>& aLeft, const std::vector<uint8_t>& aRight)
	{
		size_t differing = aLeft.size() > aRight.size() ? aLeft.size() - aRight.size() : aRight.size() - aLeft.size();
		for (size_t i = 0; i < std::min(aLeft.size(), aRight.size()); ++i)
			differing += aLeft[i] != aRight[i];
		return differing;
	}

	// Whether the region aRegion of a log (its first) holds an entry starting with aWhat.
	bool RegionHolds(const std::vector<std::string>& aLog, const std::string& aRegion, const char* aWhat)
	{
		int depth = 0;
		for (auto entry = std::find(aLog.begin(), aLog.end(), aRegion); entry != aLog.end(); ++entry)
		{
			if (*entry == "end" && --depth == 0)
				break;
			if (*entry != "end" && entry->rfind("Set PSO: ", 0) != 0)
				++depth;
			if (entry->rfind(aWhat, 0) == 0)
				return true;
		}
		return false;
	}

	// The outermost annotation regions of a log, in order.
	std::vector<std::string> TopRegions(const std::vector<std::string>& aLog)
	{
		std::vector<std::string> regions;
		int depth = 0;
		for (const std::string& entry : aLog)
		{
			if (entry == "end")
				--depth;
			else if (entry.rfind("Set PSO: ", 0) != 0 && depth++ == 0)
				regions.push_back(entry);
		}
		return regions;
	}

	class FrameTest : public ::testing::Test
	{
	protected:
		// One window and renderer serve every case: starting the renderer
		// compiles its shaders, which costs far more than a frame.
		static void SetUpTestSuite()
		{
			if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
				return;
			theWindow = SDL_CreateWindow("frame test", 0, 0, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			if (theWindow == nullptr)
				return;
			KorvelTest::StartAssetManager();
			Renderer::Create();
			theStarted = Renderer::Get()->Init(theWindow);
			if (!theStarted)
				theError = Gfx::LastError();
		}

		static void TearDownTestSuite()
		{
			Renderer::Destroy();
			KorvelTest::StopAssetManager();
			if (theWindow)
				SDL_DestroyWindow(theWindow);
			theWindow = nullptr;
			theStarted = false;
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		void SetUp() override
		{
			ASSERT_NE(theWindow, nullptr) << SDL_GetError();
			ASSERT_TRUE(theStarted) << theError;
			ASSERT_TRUE(Renderer::Get()->CreateCommandList("CommandList_0", myList));

			// Camera above and in front of the origin, looking at it.
			myCamera = Camera(90.0f, 1.0f, 10000.0f, Width, Height);
			const Vector3f position{0.0f, 400.0f, -500.0f};
			const Vector3f forward = (Vector3f{0.0f, 0.0f, 0.0f} - position).GetNormalized();
			const Vector3f right{1.0f, 0.0f, 0.0f};
			const Vector3f up = forward.Cross(right);
			myCamera.SetTransform(Matrix(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, position.x,
				position.y, position.z, 1));
		}

		void TearDown() override
		{
			ResetSwitches();
			myItems.clear();
			myLights.clear();
			if (Renderer::Get() != nullptr && theStarted)
				myList.Begin();
		}

		// The renderer is shared by every case: each starts from the switches'
		// and Game Buffer's start values.
		static void ResetSwitches()
		{
			Renderer* renderer = Renderer::Get();
			if (renderer == nullptr)
				return;
			while (renderer->GetTonemapMode() != 0)
				renderer->CycleTonemapper(true);
			while (renderer->GetDebugView() != 0)
				renderer->CycleDebugView(true);
			if (!renderer->IsBloomEnabled())
				renderer->ToggleBloom();
			if (!renderer->IsFXAAEnabled())
				renderer->ToggleFXAA();
			if (!renderer->IsSSAOEnabled())
				renderer->ToggleSSAO();
			renderer->SetDamageTime(0.0f);
			renderer->SetFadeValue(1.0f);
			renderer->SetAlertState(0.0f);
			renderer->SetInteractionTime(0.0f);
		}

		// The lighting probes read the linear scene: no tone mapping or bloom.
		static void ShowLinearScene()
		{
			Renderer* renderer = Renderer::Get();
			while (renderer->GetTonemapMode() != 3)
				renderer->CycleTonemapper(false);
			if (renderer->IsBloomEnabled())
				renderer->ToggleBloom();
		}

		// The floor (2000 across at y = 0) and a cube (side 100 unless given)
		// resting on it, with empty material slots: the default deferred material.
		void AddScene(float aCubeHalfSide = 50.0f, const char* aCubeName = "SM_Cube")
		{
			std::vector<MeshVertex> vertices;
			std::vector<uint32_t> indices;
			AddFace(vertices, indices, {0, -1000, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1000.0f);
			AddItem(MakeMeshAsset("SM_Floor", vertices, indices), Matrix());
			vertices.clear();
			indices.clear();
			for (const auto& face : CubeFaces)
				AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]},
					aCubeHalfSide);
			AddItem(MakeMeshAsset(aCubeName, vertices, indices), Matrix::CreateTranslation({0, aCubeHalfSide, 0}));
		}

		void AddItem(const std::shared_ptr<MeshAsset>& aMesh, const Matrix& aTransform)
		{
			auto model = std::make_shared<Model>();
			model->Init(aMesh->GetName(), aMesh);
			auto item = std::make_unique<RenderItem>();
			item->myModel = model;
			item->myTransform = aTransform;
			myItems.push_back(std::move(item));
		}

		LightInstance& AddDirectionalLight(const Vector3f& aDirection, float aIntensity)
		{
			auto light = std::make_unique<DirectionalLightInstance>();
			light->myCastsShadows = false;
			const Vector3f direction = aDirection.GetNormalized();
			light->myData.myDirection[0] = direction.x;
			light->myData.myDirection[1] = direction.y;
			light->myData.myDirection[2] = direction.z;
			light->myData.myColor[0] = light->myData.myColor[1] = light->myData.myColor[2] = 1.0f;
			light->myData.myIntensity = aIntensity;
			light->Setup();
			myLights.push_back(std::move(light));
			return *myLights.back();
		}

		LightInstance& AddPointLight(const Vector3f& aPosition, float aRadius, float aIntensity)
		{
			auto light = std::make_unique<PointLightInstance>();
			light->myData.myPosition[0] = aPosition.x;
			light->myData.myPosition[1] = aPosition.y;
			light->myData.myPosition[2] = aPosition.z;
			light->myData.myRadius = aRadius;
			light->myData.myColor[0] = light->myData.myColor[1] = light->myData.myColor[2] = 1.0f;
			light->myData.myIntensity = aIntensity;
			light->Setup();
			myLights.push_back(std::move(light));
			return *myLights.back();
		}

		LightInstance& AddShadowedDirectionalLight(const Vector3f& aDirection, float aIntensity)
		{
			auto& light = static_cast<DirectionalLightInstance&>(AddDirectionalLight(aDirection, aIntensity));
			light.myCastsShadows = true;
			light.Setup();
			light.myCascadesPending = true;
			return light;
		}

		// The same light with or without its cascades.
		LightInstance& AddDirectionalLight(const Vector3f& aDirection, float aIntensity, bool aShadows)
		{
			return aShadows ? AddShadowedDirectionalLight(aDirection, aIntensity) : AddDirectionalLight(aDirection, aIntensity);
		}

		// A point light placed by its actor's transform (its view is the
		// inverse), with a cube shadow map when aShadows.
		LightInstance& AddPlacedPointLight(const Vector3f& aPosition, float aRadius, float aIntensity, bool aShadows)
		{
			auto light = std::make_unique<PointLightInstance>();
			light->myData.myPosition[0] = aPosition.x;
			light->myData.myPosition[1] = aPosition.y;
			light->myData.myPosition[2] = aPosition.z;
			light->myData.myView = Matrix::CreateTranslation(aPosition).GetFastInverse();
			light->myData.myRadius = aRadius;
			light->myData.myColor[0] = light->myData.myColor[1] = light->myData.myColor[2] = 1.0f;
			light->myData.myIntensity = aIntensity;
			light->myCastsShadows = aShadows;
			light->myShadowMapResolution = 256;
			light->Setup();
			myLights.push_back(std::move(light));
			return *myLights.back();
		}

		// A spot light at aPosition shining straight down.
		LightInstance& AddDownwardSpotLight(const Vector3f& aPosition, float aRadius, float aIntensity, bool aShadows)
		{
			auto light = std::make_unique<SpotLightInstance>();
			const Matrix world(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, aPosition.x, aPosition.y, aPosition.z, 1);
			light->myData.myPosition[0] = aPosition.x;
			light->myData.myPosition[1] = aPosition.y;
			light->myData.myPosition[2] = aPosition.z;
			light->myData.myDirection[1] = -1.0f;
			light->myData.myView = world.GetFastInverse();
			light->myData.myRadius = aRadius;
			light->myData.myInnerAngle = 60.0f * 3.1415927f / 180.0f;
			light->myData.myOuterAngle = 70.0f * 3.1415927f / 180.0f;
			light->myData.myColor[0] = light->myData.myColor[1] = light->myData.myColor[2] = 1.0f;
			light->myData.myIntensity = aIntensity;
			light->myCastsShadows = aShadows;
			light->myShadowMapResolution = 512;
			light->Setup();
			myLights.push_back(std::move(light));
			return *myLights.back();
		}

		// Records one frame of what was added, executes it and reads the back buffer.
		void DrawFrame(const std::function<void(RenderQueue&)>& aSubmit = {})
		{
			myQueue.Clear();
			for (const std::unique_ptr<RenderItem>& item : myItems)
				myQueue.SubmitModel(item.get());
			for (const std::unique_ptr<LightInstance>& light : myLights)
				myQueue.SubmitLight(light.get());
			if (aSubmit)
				aSubmit(myQueue);
			myQueue.Prepare(myCamera.GetPosition());
			Renderer& renderer = *Renderer::Get();
			myList.Begin();
			renderer.BeginFrame(myList);
			renderer.RenderFrame(myList, myCamera, myQueue, 1.0f, 0.016f);
			ASSERT_TRUE(myList.Finish());
			renderer.ExecuteCommandList(myList);
			ASSERT_TRUE(renderer.GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
				*renderer.GetTarget("BackBuffer")->myTexture, 0, myPixels));
			// The scene as the post-processing left it (four half floats a texel).
			ASSERT_TRUE(renderer.GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
				*renderer.GetTarget("HDRBuffer")->myTexture, 0, mySceneTexels));
			renderer.Present();
		}

		// A frame without scene content, as the application records it for
		// splash, menus and loading screens: overlays only.
		void DrawOverlayFrame(const std::function<void(RenderQueue&)>& aSubmit, std::vector<std::string>* aLog = nullptr)
		{
			myQueue.Clear();
			aSubmit(myQueue);
			myQueue.Prepare(myCamera.GetPosition());
			ASSERT_FALSE(myQueue.HasSceneContent());
			Renderer& renderer = *Renderer::Get();
			myList.Begin();
			myList.SetAnnotationLog(aLog);
			renderer.RenderOverlayFrame(myList, myCamera, myQueue, 1.0f, 0.016f);
			myList.SetAnnotationLog(nullptr);
			ASSERT_TRUE(myList.Finish());
			renderer.ExecuteCommandList(myList);
			ASSERT_TRUE(renderer.GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
				*renderer.GetTarget("BackBuffer")->myTexture, 0, myPixels));
			renderer.Present();
		}

		Pixel At(int aX, int aY) const
		{
			const size_t at = (size_t(aY) * Width + size_t(aX)) * 4;
			return {myPixels[at], myPixels[at + 1], myPixels[at + 2]};
		}

		// The pixel a world point lands on.
		Pixel AtWorld(const Vector3f& aPoint) const
		{
			const CommonUtilities::Vector4<float> clip =
				CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * myCamera.GetTransform().GetFastInverse() * myCamera.GetProjection();
			const int x = int((clip.x / clip.w + 1.0f) * 0.5f * Width);
			const int y = int((1.0f - clip.y / clip.w) * 0.5f * Height);
			EXPECT_TRUE(x >= 0 && x < Width && y >= 0 && y < Height) << "(" << aPoint.x << ", " << aPoint.y << ", " << aPoint.z << ") is off screen";
			return At(std::clamp(x, 0, Width - 1), std::clamp(y, 0, Height - 1));
		}

		// Pixels of normalised screen coordinates with the origin at the bottom left.
		Pixel AtScreen(float aX, float aY) const { return At(int(aX * Width), int((1.0f - aY) * Height)); }

		static inline SDL_Window* theWindow = nullptr;
		static inline bool theStarted = false;
		static inline std::string theError;
		GraphicsCommandList myList;
		Camera myCamera;
		RenderQueue myQueue;
		std::vector<std::unique_ptr<RenderItem>> myItems;
		std::vector<std::unique_ptr<LightInstance>> myLights;
		std::vector<uint8_t> myPixels;
		std::vector<uint8_t> mySceneTexels;
	};
}

TEST_F(FrameTest, LitFacesAndPointLightFalloff)
{
	ShowLinearScene();
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	AddPointLight({-250.0f, 40.0f, -100.0f}, 400.0f, 1500.0f);
	DrawFrame();

	// The directional light shines down: the cube's top is lit, its front
	// (facing the camera, parallel to the light) only by the ambient light.
	const Pixel top = AtWorld({10.0f, 100.0f, 0.0f});
	const Pixel front = AtWorld({10.0f, 40.0f, -50.0f});
	EXPECT_GT(top.Sum(), front.Sum() + 60) << "top " << top.Sum() << ", front " << front.Sum();
	EXPECT_GT(front.Sum(), 60) << "ambient light from the environment map";

	// The floor under the point light is brighter than the floor as far away
	// on the other side, and brighter than halfway out to its range (away
	// from the cube, whose ambient occlusion would darken the floor there).
	const Pixel under = AtWorld({-250.0f, 0.0f, -100.0f});
	const Pixel halfway = AtWorld({-250.0f, 0.0f, 100.0f});
	const Pixel beyond = AtWorld({250.0f, 0.0f, -100.0f});
	EXPECT_GT(under.Sum(), halfway.Sum() + 30) << "under " << under.Sum() << ", halfway " << halfway.Sum();
	EXPECT_GE(halfway.Sum(), beyond.Sum()) << "halfway " << halfway.Sum() << ", beyond " << beyond.Sum();
	EXPECT_NEAR(beyond.Sum(), AtWorld({250.0f, 0.0f, 100.0f}).Sum(), 6) << "out of range the floor is even";

	// Without lights only the ambient light remains.
	myLights.clear();
	DrawFrame();
	EXPECT_LT(AtWorld({10.0f, 100.0f, 0.0f}).Sum(), top.Sum() - 60);
}

TEST_F(FrameTest, SpritesTextAndVideoOnTop)
{
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);

	// Two sprites overlap; the smaller z-order word ends on top.
	std::shared_ptr<MaterialAsset> spriteMaterial = AssetManager::Get()->GetAsset<MaterialAsset>("M_DefaultSprite");
	ASSERT_TRUE(spriteMaterial);
	Sprite sprites[2];
	const CommonUtilities::Vector4<float> tints[2] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
	const uint32_t orders[2] = {5, 7};
	const float positions[2][2] = {{0.80f, 0.15f}, {0.85f, 0.20f}};
	for (int i = 0; i < 2; ++i)
	{
		auto instance = std::make_shared<MaterialInstanceAsset>();
		instance->SetParent("MI_Sprite", spriteMaterial);
		ASSERT_TRUE(instance->GetMaterial().SetParameter("Tint", tints[i]));
		sprites[i].myMaterial = instance;
		sprites[i].myZOrder = orders[i];
		sprites[i].myPosition = {positions[i][0], positions[i][1]};
		sprites[i].mySize = {0.1f, 0.1f};
	}

	TextMesh text("Caption");
	text.SetPosition(10.0f, 5.0f);
	text.SetSize(20.0f);
	text.SetColor({1.0f, 1.0f, 0.0f, 1.0f});
	text.SetText("HELLO");

	DrawFrame([&](RenderQueue& aQueue) {
		aQueue.SubmitSprite(&sprites[1]);
		aQueue.SubmitSprite(&sprites[0]);
		aQueue.SubmitText(&text);
	});

	// Sprites span position - size / 2 to position + size / 2 with the pivot in the middle.
	const Pixel overlap = AtScreen(0.83f, 0.18f);
	const Pixel redOnly = AtScreen(0.77f, 0.12f);
	const Pixel greenOnly = AtScreen(0.88f, 0.23f);
	EXPECT_GT(overlap.r, 200) << "z order 5 covers z order 7";
	EXPECT_LT(overlap.g, 60);
	EXPECT_GT(redOnly.r, 200);
	EXPECT_GT(greenOnly.g, 200);
	EXPECT_LT(greenOnly.r, 60);

	// The text's glyphs cover some pixels of its box with its colour, and
	// nothing yellow lies below it.
	int covered = 0;
	for (int y = 5; y < 40; ++y)
		for (int x = 10; x < 120; ++x)
		{
			const Pixel pixel = At(x, y);
			covered += pixel.r > 200 && pixel.g > 200 && pixel.b < 100;
		}
	EXPECT_GT(covered, 150) << "yellow glyph pixels in the text's box";
	EXPECT_LT(covered, 110 * 35 * 3 / 4) << "the glyphs do not fill the whole box";
	int below = 0;
	for (int x = 10; x < 120; ++x)
	{
		const Pixel pixel = At(x, 60);
		below += pixel.r > 200 && pixel.g > 200 && pixel.b < 100;
	}
	EXPECT_EQ(below, 0);

	// A playing video covers the whole output: the gradient clip's texel
	// (x, y) is (20 n, 6 x, 8 y) on a 40 x 30 picture, which fills the
	// top-left part of its 64 x 32 texture.
	const Pixel scene = At(Width * 9 / 10, Height * 9 / 10);
	Video video;
	ASSERT_TRUE(video.Load(std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / "Gradient.mov", false));
	video.Play();
	video.Update(0.15f);
	DrawFrame([&](RenderQueue& aQueue) {
		aQueue.SubmitSprite(&sprites[0]);
		aQueue.SubmitVideo(&video);
	});
	const Pixel centre = At(Width / 2, Height / 2);
	EXPECT_NEAR(centre.g, 6 * 20, 14);
	EXPECT_NEAR(centre.b, 8 * 15, 14);
	const Pixel late = At(Width * 9 / 10, Height * 9 / 10);
	EXPECT_NEAR(late.g, 6 * 36, 14) << "the picture stretches over the output, not the texture's empty part";
	EXPECT_NEAR(late.b, 8 * 27, 14);
	EXPECT_LT(AtScreen(0.77f, 0.12f).r, 60) << "the video covers the sprites";

	// Stopped, it draws nothing: the scene shows again.
	video.Stop();
	DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitVideo(&video); });
	const Pixel after = At(Width * 9 / 10, Height * 9 / 10);
	EXPECT_NEAR(after.Sum(), scene.Sum(), 6);
}

// Without scene content only the overlays are recorded, onto the cleared
// back buffer: sprites, texts and a video look as they do over a scene.
TEST_F(FrameTest, OverlayFrameDrawsTheOverlaysAlone)
{
	std::shared_ptr<MaterialAsset> spriteMaterial = AssetManager::Get()->GetAsset<MaterialAsset>("M_DefaultSprite");
	ASSERT_TRUE(spriteMaterial);
	Sprite sprite;
	auto instance = std::make_shared<MaterialInstanceAsset>();
	instance->SetParent("MI_Sprite", spriteMaterial);
	ASSERT_TRUE(instance->GetMaterial().SetParameter("Tint", CommonUtilities::Vector4<float>{0.2f, 0.6f, 1.0f, 1.0f}));
	sprite.myMaterial = instance;
	sprite.myPosition = {0.75f, 0.25f};
	sprite.mySize = {0.2f, 0.2f};
	TextMesh text("Caption");
	text.SetPosition(10.0f, 5.0f);
	text.SetSize(20.0f);
	text.SetColor({1.0f, 1.0f, 0.0f, 1.0f});
	text.SetText("HELLO");
	auto yellowIn = [this](int aLeft, int aTop, int aRight, int aBottom) {
		int count = 0;
		for (int y = aTop; y < aBottom; ++y)
			for (int x = aLeft; x < aRight; ++x)
				count += At(x, y).r > 200 && At(x, y).g > 200 && At(x, y).b < 100;
		return count;
	};
	auto submit = [&](RenderQueue& aQueue) {
		aQueue.SubmitSprite(&sprite);
		aQueue.SubmitText(&text);
	};

	DrawFrame(submit);
	const Pixel overScene = AtScreen(0.75f, 0.25f);
	const int glyphsOverScene = yellowIn(10, 5, 120, 40);

	std::vector<std::string> log;
	DrawOverlayFrame(submit, &log);
	EXPECT_EQ(TopRegions(log), std::vector<std::string>{"Overlays"}) << "no scene pass runs";
	const Pixel alone = AtScreen(0.75f, 0.25f);
	EXPECT_EQ(alone.Sum(), overScene.Sum()) << "an opaque sprite covers what lies below";
	EXPECT_NEAR(yellowIn(10, 5, 120, 40), glyphsOverScene, glyphsOverScene / 10);
	EXPECT_EQ(AtScreen(0.3f, 0.6f).Sum(), 0) << "nothing but the cleared back buffer";

	Video video;
	ASSERT_TRUE(video.Load(std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / "Gradient.mov", false));
	video.Play();
	video.Update(0.15f);
	DrawOverlayFrame([&](RenderQueue& aQueue) { aQueue.SubmitVideo(&video); });
	EXPECT_NEAR(At(Width / 2, Height / 2).g, 6 * 20, 14);
	EXPECT_NEAR(At(Width * 9 / 10, Height * 9 / 10).b, 8 * 27, 14);
}

// An overlay frame made from the same inputs as the one the back buffer
// shows is not drawn again; a change of any input it is made from is.
TEST_F(FrameTest, OverlayFrameIsKeptUntilAnInputChanges)
{
	std::shared_ptr<MaterialAsset> spriteMaterial = AssetManager::Get()->GetAsset<MaterialAsset>("M_DefaultSprite");
	std::shared_ptr<TextureAsset> otherTexture = AssetManager::Get()->GetAsset<TextureAsset>("T_Grass_C");
	ASSERT_TRUE(spriteMaterial);
	ASSERT_TRUE(otherTexture);
	struct Overlays
	{
		Sprite sprite;
		Sprite extra;
		TextMesh text{"Caption"};
		Video video;
		bool withExtra = false;
		bool withVideo = false;
	};
	struct Case
	{
		const char* name;
		std::function<void(Overlays&)> change;
		bool drawn;
	};
	const Case cases[] = {
		{"nothing changes", [](Overlays&) {}, false},
		{"a sprite moves", [](Overlays& aO) { aO.sprite.myPosition.x += 0.01f; }, true},
		{"a sprite turns", [](Overlays& aO) { aO.sprite.myRotation = 0.3f; }, true},
		{"a sprite shows another part of its texture", [](Overlays& aO) { aO.sprite.myTextureRect[2] = 0.5f; }, true},
		{"a sprite's z order changes", [](Overlays& aO) { aO.sprite.myZOrder = 9; }, true},
		{"a sprite's tint changes",
			[](Overlays& aO) {
				aO.sprite.myMaterial->GetMaterial().SetParameter("Tint", CommonUtilities::Vector4<float>{1.0f, 0.0f, 0.0f, 1.0f});
			},
			true},
		{"a sprite's texture changes",
			[&](Overlays& aO) { aO.sprite.myMaterial->GetMaterial().SetTexture("AlbedoTexture", otherTexture); }, true},
		{"a sprite is added", [](Overlays& aO) { aO.withExtra = true; }, true},
		{"a text changes", [](Overlays& aO) { aO.text.SetText("WORLD"); }, true},
		{"a text moves", [](Overlays& aO) { aO.text.SetPosition(30.0f, 5.0f); }, true},
		{"the game buffer changes", [](Overlays&) { Renderer::Get()->SetFadeValue(0.5f); }, true},
		{"an asset is reloaded", [&](Overlays&) { EXPECT_TRUE(AssetManager::Get()->GetRegistry().Reload(spriteMaterial->GetName())); }, true},
		{"a video plays",
			[](Overlays& aO) {
				ASSERT_TRUE(aO.video.Load(std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / "Gradient.mov", false));
				aO.video.Play();
				aO.video.Update(0.05f);
				aO.withVideo = true;
			},
			true},
	};
	for (const Case& test : cases)
	{
		SCOPED_TRACE(test.name);
		Renderer::Get()->SetFadeValue(0.0f);
		Overlays overlays;
		for (Sprite* sprite : {&overlays.sprite, &overlays.extra})
		{
			auto instance = std::make_shared<MaterialInstanceAsset>();
			instance->SetParent("MI_Sprite", spriteMaterial);
			ASSERT_TRUE(instance->GetMaterial().SetParameter("Tint", CommonUtilities::Vector4<float>{0.2f, 0.6f, 1.0f, 1.0f}));
			sprite->myMaterial = instance;
			sprite->myPosition = {0.75f, 0.25f};
			sprite->mySize = {0.2f, 0.2f};
		}
		overlays.extra.myPosition = {0.25f, 0.75f};
		overlays.text.SetPosition(10.0f, 5.0f);
		overlays.text.SetSize(20.0f);
		overlays.text.SetColor({1.0f, 1.0f, 0.0f, 1.0f});
		overlays.text.SetText("HELLO");
		auto submit = [&](RenderQueue& aQueue) {
			aQueue.SubmitSprite(&overlays.sprite);
			if (overlays.withExtra)
				aQueue.SubmitSprite(&overlays.extra);
			aQueue.SubmitText(&overlays.text);
			if (overlays.withVideo)
				aQueue.SubmitVideo(&overlays.video);
		};
		auto drawn = [&] {
			std::vector<std::string> log;
			DrawOverlayFrame(submit, &log);
			return TopRegions(log) == std::vector<std::string>{"Overlays"};
		};

		// After a scene frame the overlays are always drawn.
		DrawFrame(submit);
		EXPECT_TRUE(drawn());
		const std::vector<uint8_t> first = myPixels;
		EXPECT_FALSE(drawn()) << "the same inputs again";
		EXPECT_EQ(myPixels, first) << "the kept picture is presented";

		test.change(overlays);
		EXPECT_EQ(drawn(), test.drawn);
		EXPECT_FALSE(drawn()) << "kept again after one drawing";
		if (overlays.withVideo)
		{
			// A playing video's next picture is a change; until it is due the
			// picture is kept.
			overlays.video.Update(overlays.video.GetFrameTime());
			EXPECT_TRUE(drawn()) << "the video's next picture";
			EXPECT_FALSE(drawn()) << "no picture due";
		}
	}
	Renderer::Get()->SetFadeValue(0.0f);
}

// A skinned cube whose one bone moves it 300 to the right: drawn where the
// bone puts it, lit like the static cube, and casting its shadow from there.
// Whether it is seen and what it shades follow the posed model, not its
// item: the same when the item stands 5000 away and the bone brings it back.
TEST_F(FrameTest, SkinnedModelsDrawWithTheirBones)
{
	AnimatedRenderItem item;
	item.model = MakeSkinnedCube("Skinned");
	item.actor = 7;

	ShowLinearScene();
	AddScene();
	for (const float itemX : {0.0f, 5000.0f})
	{
		SCOPED_TRACE("the item at x " + std::to_string(itemX));
		item.world = Matrix::CreateTranslation({itemX, 50, 0});
		item.bones[0] = Matrix::CreateTranslation({300 - itemX, 0, 0});
		myLights.clear();
		AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
		DrawFrame();
		// Before the cube stands there, that spot shows the floor behind it.
		const Pixel floorBehind = AtWorld({310.0f, 40.0f, -50.0f});
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitAnimatedModel(&item); });
		myList.SetAnnotationLog(nullptr);

		// The moved cube's top and front show, lit like the static cube's.
		const Pixel top = AtWorld({310.0f, 100.0f, 0.0f});
		const Pixel front = AtWorld({310.0f, 40.0f, -50.0f});
		EXPECT_GT(top.Sum(), front.Sum() + 60) << "top " << top.Sum() << ", front " << front.Sum();
		EXPECT_NEAR(top.Sum(), AtWorld({10.0f, 100.0f, 0.0f}).Sum(), 12);
		EXPECT_LT(front.Sum(), floorBehind.Sum() - 60) << "the cube's side now covers the lit floor";
		const auto gbuffer = std::find(log.begin(), log.end(), "G-buffer");
		ASSERT_NE(gbuffer, log.end());
		EXPECT_EQ(std::count(gbuffer, std::find(gbuffer, log.end(), "end"), "Set PSO: DefaultDeferredMaterial"), 3)
			<< "floor, cube and the skinned cube";

		// Posed by its bones it casts its shadow too: light falling towards +x
		// puts the moved cube's shadow between x = 350 and 400.
		const Vector3f beyond{380.0f, 0.0f, -40.0f};
		Pixel probes[2];
		for (bool shadows : {false, true})
		{
			myLights.clear();
			AddDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f, shadows);
			DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitAnimatedModel(&item); });
			probes[shadows] = AtWorld(beyond);
		}
		EXPECT_LT(probes[1].Sum(), probes[0].Sum() - 60) << "with shadows " << probes[1].Sum() << ", without " << probes[0].Sum();
	}
}

// A skinned caster's bone carries it 300 to one side of its item and then
// to the other while the camera and light stay: the texels the posed cube
// covered and covers are drawn again. The lit scene is each time the one
// that drawing the cascades whole (and lighting without block minima)
// gives: the cube's shadow where it stands, none where it stood.
TEST_F(FrameTest, SkinnedCastersShadowWhereTheirBonesPutThem)
{
	AnimatedRenderItem item;
	item.model = MakeSkinnedCube("SkinnedCaster");
	item.world = Matrix::CreateTranslation({0, 50, 200});
	const auto submit = [&](RenderQueue& aQueue) { aQueue.SubmitAnimatedModel(&item); };

	ShowLinearScene();
	AddScene();
	auto& light = static_cast<DirectionalLightInstance&>(AddShadowedDirectionalLight({0.5f, -1.0f, 0.2f}, 0.5f));
	// The light falls towards +x and +z: the shadow of a cube at x reaches
	// to x + 100 at z 270.
	for (const float x : {300.0f, -300.0f})
	{
		item.bones[0] = Matrix::CreateTranslation({x, 0, 0});
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame(submit);
		myList.SetAnnotationLog(nullptr);
		const std::vector<uint8_t> kept = mySceneTexels;
		const Pixel shadowed = AtWorld({x + 80.0f, 0.0f, 230.0f});
		const Pixel other = AtWorld({80.0f - x, 0.0f, 230.0f});
		EXPECT_TRUE(x > 0.0f || RegionHolds(log, "Cascade 0", "Changed casters")) << "the near cascade is drawn in part";

		light.myCascadeSignatures = {0, 0, 0};
		std::unique_ptr<Texture> minima = std::move(light.myCascadeMinima);
		DrawFrame(submit);
		light.myCascadeMinima = std::move(minima);
		EXPECT_EQ(DifferingBytes(kept, mySceneTexels), 0u) << "the cube at x " << x << ": bytes of the lit scene differ from one drawn whole";
		EXPECT_LT(shadowed.Sum() + 60, other.Sum()) << "the cube at x " << x << " casts its shadow there alone";
	}
}

TEST_F(FrameTest, PassesAreRecordedInOrder)
{
	AddScene();
	for (bool shadows : {false, true})
	{
		myLights.clear();
		if (shadows)
		{
			AddShadowedDirectionalLight({0.0f, -1.0f, 0.0f}, 0.5f);
			AddPlacedPointLight({-150.0f, 300.0f, 0.0f}, 1000.0f, 1000.0f, true);
			AddDownwardSpotLight({150.0f, 300.0f, 0.0f}, 1000.0f, 1000.0f, true);
			// Lights without shadows leave no trace in the shadow passes.
			AddPointLight({0.0f, 300.0f, 0.0f}, 1000.0f, 1000.0f);
		}
		else
			AddDirectionalLight({0.0f, -1.0f, 0.0f}, 0.5f);
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		myList.SetAnnotationLog(nullptr);

		const std::vector<std::string> expected = {"Shadows", "Render light volumes", "Sky", "G-buffer", "SSAO", "Deferred lights", "Effects",
			"Forward", "Particles", "Post-processing", "Overlays"};
		EXPECT_EQ(TopRegions(log), expected) << (shadows ? "with shadows" : "without shadows");

		// The shadow passes: the cascades, then each shadowed light in order.
		const std::vector<std::string> shadowPasses = {"Cascade 0", "Cascade 1", "Cascade 2", "Point light", "Spot light"};
		std::vector<std::string> inShadows;
		for (auto entry = std::find(log.begin(), log.end(), "Shadows") + 1; entry != log.end() && *entry != "Render light volumes"; ++entry)
			if (*entry != "end" && entry->rfind("Set PSO: ", 0) != 0)
				inShadows.push_back(*entry);
		EXPECT_EQ(inShadows, shadows ? shadowPasses : std::vector<std::string>{});

		// Every shadow map gets both casters, the floor and the cube.
		for (const std::string& pass : shadowPasses)
		{
			const auto begin = std::find(log.begin(), log.end(), pass);
			if (!shadows)
			{
				EXPECT_EQ(begin, log.end()) << pass;
				continue;
			}
			ASSERT_NE(begin, log.end()) << pass;
			EXPECT_EQ(std::count(begin, std::find(begin, log.end(), "end"), "Set PSO: DefaultDeferredMaterial"), 2) << pass;
		}

		// Within the lighting: the ambient pass, then the batch's passes.
		const auto lights = std::find(log.begin(), log.end(), "Deferred lights");
		ASSERT_NE(lights, log.end());
		EXPECT_EQ(*(lights + 1), "Set PSO: DeferredAmbientLightPSO");
		EXPECT_EQ(*(lights + 2), "Set PSO: DeferredDirectionalLightPSO");
		if (!shadows)
			EXPECT_EQ(*(lights + 3), "end");
		const auto gbuffer = std::find(log.begin(), log.end(), "G-buffer");
		EXPECT_EQ(*(gbuffer + 1), "Set PSO: DefaultDeferredMaterial") << "the instanced runs draw with the default material";
	}
}

// Lights go in batches of eight with one full-screen pass per kind present;
// only the first 60 light the frame, and the overflow is said once.
TEST_F(FrameTest, LightsAreBatchedByEight)
{
	struct Case
	{
		const char* what;
		int points;
		int spots;
		std::vector<std::string> passes;
	};
	const Case cases[] = {
		{"eight points and a spot", 8, 1, {"Set PSO: DeferredPointLightPSO", "Set PSO: DeferredSpotLightPSO"}},
		{"no lights", 0, 0, {}},
		{"seventy points", 70, 0, std::vector<std::string>(8, "Set PSO: DeferredPointLightPSO")},
	};
	for (const Case& c : cases)
	{
		myLights.clear();
		for (int i = 0; i < c.points; ++i)
			AddPointLight({float(i), 2000.0f, 0.0f}, 10.0f, 1.0f);
		for (int i = 0; i < c.spots; ++i)
		{
			auto spot = std::make_unique<SpotLightInstance>();
			spot->myData.myPosition[1] = 2000.0f;
			spot->myData.myRadius = 10.0f;
			spot->Setup();
			myLights.push_back(std::move(spot));
		}
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		testing::internal::CaptureStdout();
		DrawFrame();
		DrawFrame();
		const std::string output = testing::internal::GetCapturedStdout();
		myList.SetAnnotationLog(nullptr);

		// The second frame's lighting region: the ambient pass, then the batches.
		auto region = std::find(log.rbegin(), log.rend(), "Deferred lights").base();
		std::vector<std::string> passes;
		for (; region != log.end() && *region != "end"; ++region)
			if (*region != "Set PSO: DeferredAmbientLightPSO")
				passes.push_back(*region);
		EXPECT_EQ(passes, c.passes) << c.what;
		const size_t said = c.points > 60 ? 1u : 0u;
		size_t lines = 0;
		for (size_t at = output.find("lights queued"); at != std::string::npos; at = output.find("lights queued", at + 1))
			++lines;
		EXPECT_EQ(lines, said) << c.what << "\n" << output;
	}
}

// The post-processing chain, probed on frames whose lit scene the test sets.
namespace
{
	float HalfToFloat(uint16_t aHalf)
	{
		const int exponent = (aHalf >> 10) & 0x1f;
		const int mantissa = aHalf & 0x3ff;
		const float sign = (aHalf & 0x8000) ? -1.0f : 1.0f;
		if (exponent == 0)
			return sign * std::ldexp(float(mantissa), -24);
		if (exponent == 31)
			return sign * INFINITY;
		return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
	}

	class PostProcessTest : public FrameTest
	{
	protected:
		// Every case draws without the sky (a black background); the level's
		// sky is taken over by a first frame, so it is not put back meanwhile.
		void SetUp() override
		{
			FrameTest::SetUp();
			DrawFrame();
			mySky = std::move(Renderer::Get()->GetSkyboxItem()->myModel);
		}

		// The last item's material: the default deferred one, tinted
		// (0.8, 0.2, 0.4) under its own name.
		std::shared_ptr<MaterialInstanceAsset> TintLastItem(const char* aName)
		{
			std::shared_ptr<MaterialAsset> deferred = AssetManager::Get()->GetAsset<MaterialAsset>("M_Deferred_Default");
			if (!deferred || myItems.empty())
				return nullptr;
			auto probe = std::make_shared<MaterialInstanceAsset>();
			probe->SetParent(aName, deferred);
			if (!probe->GetMaterial().SetParameter("AlbedoTint", CommonUtilities::Vector4<float>(0.8f, 0.2f, 0.4f, 1.0f)))
				return nullptr;
			myItems.back()->myModel->SetMaterial(0, probe);
			return probe;
		}

		void TearDown() override
		{
			if (Renderer::Get() != nullptr)
				Renderer::Get()->GetSkyboxItem()->myModel = std::move(mySky);
			FrameTest::TearDown();
		}

		// Draws a frame with nothing but aColor in the lit scene: no geometry,
		// "HDRBuffer" cleared to it (the lighting passes keep what no geometry
		// covers).
		void DrawSceneColor(const std::array<float, 3>& aColor)
		{
			Texture& hdr = *Renderer::Get()->GetTarget("HDRBuffer");
			const std::array<float, 4> clear = {hdr.myClearColor[0], hdr.myClearColor[1], hdr.myClearColor[2], hdr.myClearColor[3]};
			std::copy(aColor.begin(), aColor.end(), hdr.myClearColor);
			DrawFrame();
			std::copy(clear.begin(), clear.end(), hdr.myClearColor);
		}

		std::array<float, 3> SceneAt(int aX, int aY) const
		{
			const size_t at = (size_t(aY) * Width + size_t(aX)) * 8;
			std::array<float, 3> texel{};
			for (int c = 0; c < 3; ++c)
				texel[c] = HalfToFloat(uint16_t(mySceneTexels[at + 2 * c] | (mySceneTexels[at + 2 * c + 1] << 8)));
			return texel;
		}

		std::shared_ptr<Model> mySky;

		std::array<float, 3> SceneAtWorld(const Vector3f& aPoint) const
		{
			const CommonUtilities::Vector4<float> clip =
				CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * myCamera.GetTransform().GetFastInverse() * myCamera.GetProjection();
			const int x = std::clamp(int((clip.x / clip.w + 1.0f) * 0.5f * Width), 0, Width - 1);
			const int y = std::clamp(int((1.0f - clip.y / clip.w) * 0.5f * Height), 0, Height - 1);
			return SceneAt(x, y);
		}

		static void SetTonemapMode(uint8_t aMode)
		{
			while (Renderer::Get()->GetTonemapMode() != aMode)
				Renderer::Get()->CycleTonemapper(true);
		}

		static void SetBloom(bool aOn)
		{
			if (Renderer::Get()->IsBloomEnabled() != aOn)
				Renderer::Get()->ToggleBloom();
		}

		static void SetFXAA(bool aOn)
		{
			if (Renderer::Get()->IsFXAAEnabled() != aOn)
				Renderer::Get()->ToggleFXAA();
		}
	};

	// The published curves, gamma-encoded where the curve is linear.
	float Lottes(float aX)
	{
		const float a = 1.6f, d = 0.977f, hdrMax = 8.0f, midIn = 0.18f, midOut = 0.267f;
		const float denominator = (std::pow(hdrMax, a * d) - std::pow(midIn, a * d)) * midOut;
		const float b = (-std::pow(midIn, a) + std::pow(hdrMax, a) * midOut) / denominator;
		const float c = (std::pow(hdrMax, a * d) * std::pow(midIn, a) - std::pow(hdrMax, a) * std::pow(midIn, a * d) * midOut) / denominator;
		return std::pow(std::clamp(std::pow(aX, a) / (std::pow(aX, a * d) * b + c), 0.0f, 1.0f), 1.0f / 2.2f);
	}
	float Aces(float aX)
	{
		const float mapped = (aX * (2.51f * aX + 0.03f)) / (aX * (2.43f * aX + 0.59f) + 0.14f);
		return std::pow(std::clamp(mapped, 0.0f, 1.0f), 1.0f / 2.2f);
	}
	float Unreal(float aX) { return std::clamp(aX / (aX + 0.155f) * 1.019f, 0.0f, 1.0f); }
}

// Each mode maps a known HDR colour through its own curve: the three curves
// land in the display's range and differ from each other (Lottes' and the
// ACES fit lie close, so the scene is read as half floats); without tone
// mapping the scene stays linear, above 1 included.
TEST_F(PostProcessTest, ToneMappersMapHdrThroughTheirCurves)
{
	SetBloom(false);
	SetFXAA(false);
	const std::array<float, 3> hdr = {0.03f, 0.5f, 3.0f};
	struct Case
	{
		uint8_t mode;
		const char* name;
		float (*curve)(float);
	};
	const Case cases[] = {{0, "Lottes", Lottes}, {1, "ACES", Aces}, {2, "Unreal", Unreal}, {3, "none", nullptr}};
	std::array<std::array<float, 3>, 4> results{};
	for (const Case& c : cases)
	{
		SetTonemapMode(c.mode);
		DrawSceneColor(hdr);
		const std::array<float, 3> mapped = SceneAt(Width / 2, Height / 2);
		results[c.mode] = mapped;
		for (int channel = 0; channel < 3; ++channel)
		{
			const float expected = c.curve ? c.curve(hdr[channel]) : hdr[channel];
			EXPECT_NEAR(mapped[channel], expected, 0.0015f + expected * 0.001f) << c.name << ", channel " << channel;
			if (c.curve)
			{
				EXPECT_GE(mapped[channel], 0.0f) << c.name;
				EXPECT_LE(mapped[channel], 1.0f) << c.name;
			}
		}
		// The output target holds the scene in 8 bits, clamped.
		const Pixel out = At(Width / 2, Height / 2);
		EXPECT_NEAR(out.b, int(std::min(mapped[2], 1.0f) * 255.0f + 0.5f), 2) << c.name;
	}
	for (int i = 0; i < 4; ++i)
		for (int j = i + 1; j < 4; ++j)
		{
			float largest = 0.0f;
			for (int channel = 0; channel < 3; ++channel)
				largest = std::max(largest, std::abs(results[i][channel] - results[j][channel]));
			EXPECT_GT(largest, 0.004f) << cases[i].name << " and " << cases[j].name << " give the same colour";
		}
}

// Anti-aliasing blends the stair steps of a slanted silhouette (the cube
// turned about y, bright against a black background) and leaves flat
// areas as they are.
TEST_F(PostProcessTest, FxaaSoftensHardEdges)
{
	SetBloom(false);
	AddDirectionalLight({0.3f, -1.0f, 0.4f}, 4.0f);
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	for (const auto& face : CubeFaces)
		AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, 100.0f);
	AddItem(MakeMeshAsset("SM_TurnedCube", vertices, indices), Matrix::CreateRotationAroundY(0.5f) * Matrix::CreateTranslation({0, 100, 0}));

	auto hardSteps = [&]() {
		int steps = 0;
		for (int y = 1; y < Height; ++y)
			for (int x = 1; x < Width; ++x)
			{
				const int here = At(x, y).Sum();
				steps += std::abs(here - At(x - 1, y).Sum()) > 300;
				steps += std::abs(here - At(x, y - 1).Sum()) > 300;
			}
		return steps;
	};
	SetFXAA(false);
	DrawFrame();
	const int aliased = hardSteps();
	const Pixel flat = AtWorld({0.0f, 200.0f, 0.0f});
	SetFXAA(true);
	DrawFrame();
	const int smoothed = hardSteps();
	EXPECT_GT(aliased, 100) << "the silhouette has hard steps to begin with";
	EXPECT_LT(smoothed, aliased * 3 / 4) << "aliased " << aliased << ", smoothed " << smoothed;
	EXPECT_NEAR(AtWorld({0.0f, 200.0f, 0.0f}).Sum(), flat.Sum(), 6) << "inside a face nothing changes";
}

// Bloom spreads an over-bright object into the dark around it, mixed half
// and half with the last frame's bloom: the glow of the last frame that had
// bloom stays one bloom frame after the object is gone, also across frames
// with bloom off. Frames without bloom leave it out; the first bright frame
// after them glows at once.
TEST_F(PostProcessTest, BloomGlowsAroundOverBrightPixelsAndRemembersOneFrame)
{
	SetFXAA(false);
	AddDirectionalLight({0.0f, -1.0f, 0.5f}, 40.0f);
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	for (const auto& face : CubeFaces)
		AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, 25.0f);
	auto cube = MakeMeshAsset("SM_SmallCube", vertices, indices);
	const Matrix place = Matrix::CreateTranslation({0, 100, 0});

	// Without tone mapping the bloom is added onto the scene; with it, the
	// tone mapper adds it as it reads the scene (or reads none).
	for (const uint8_t mode : {uint8_t(3), uint8_t(0)})
	{
		SCOPED_TRACE(mode == 3 ? "bloom added onto the scene" : "bloom added by the tone mapper");
		SetTonemapMode(mode);
		myItems.clear();
		// Where the cube ends on the right, on its middle row.
		AddItem(cube, place);
		SetBloom(false);
		DrawFrame();
		int right = -1;
		int rowTop = Height, rowBottom = -1;
		for (int y = 0; y < Height; ++y)
			for (int x = 0; x < Width; ++x)
				if (At(x, y).Sum() > 0)
				{
					right = std::max(right, x);
					rowTop = std::min(rowTop, y);
					rowBottom = std::max(rowBottom, y);
				}
		ASSERT_GE(right, 0) << "the cube is drawn";
		ASSERT_LT(right + 8, Width);
		const int probeX = right + 12;
		const int probeY = (rowTop + rowBottom) / 2;
		EXPECT_EQ(At(probeX, probeY).Sum(), 0) << "without bloom the dark stays dark";
		EXPECT_GT(At(right - 3, probeY).Sum(), 600) << "the cube is over-bright";

		SetBloom(true);
		myItems.clear();
		DrawFrame(); // an empty frame: nothing to remember
		EXPECT_EQ(At(probeX, probeY).Sum(), 0);

		AddItem(cube, place);
		DrawFrame();
		const int glow = At(probeX, probeY).Sum();
		EXPECT_GT(glow, 20) << "bloom brightens the dark next to the cube";
		EXPECT_LT(glow, 700) << "a probe where the glow is not clipped";

		SetBloom(false);
		DrawFrame();
		EXPECT_EQ(At(probeX, probeY).Sum(), 0) << "bloom off adds nothing";

		SetBloom(true);
		myItems.clear();
		DrawFrame();
		EXPECT_NEAR(At(probeX, probeY).Sum(), glow, 6) << "half of the remembered bloom, as half of a fresh one before";
		DrawFrame();
		EXPECT_EQ(At(probeX, probeY).Sum(), 0) << "the memory lasts one bloom frame";
	}
}

// Each debug view shows its channel of a cube whose material sets every
// channel apart, and names itself in green at the top left; view 0 hides
// the name. The emissive pass still adds onto the lit scene when the views
// skip the lights (it once drew into whatever target the passes before left
// bound).
TEST_F(PostProcessTest, DebugViewsShowTheirChannelAndName)
{
	SetTonemapMode(3);
	SetBloom(false);
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	std::shared_ptr<MaterialInstanceAsset> probe = TintLastItem("MI_Probe");
	ASSERT_TRUE(probe);
	ASSERT_TRUE(probe->GetMaterial().SetParameter("RoughnessScale", 0.5f));
	ASSERT_TRUE(probe->GetMaterial().SetParameter("EmissiveStrength", 0.5f));

	struct Case
	{
		uint8_t view;
		const char* name;
		int r, g, b; // on the cube's top; -1: not probed
	};
	// The default textures: white albedo, a flat normal map, and ambient
	// occlusion 1, roughness 1 and metalness 0.
	const Case cases[] = {
		{0, "", -1, -1, -1},
		{1, "Albedo", 204, 51, 102},
		{2, "Roughness", 128, 128, 128},
		{3, "Metalness", 0, 0, 0},
		{4, "Ambient Occlusion Texture", 255, 255, 255},
		{5, "Directional Light Shadows", -1, -1, -1},
		{6, "Normal Tangent", 128, 128, 255},
		{7, "Normal World Space", 128, 255, 128},
		{8, "Effects (emissive)", 102, 26, 51},
		{9, "SSAO", -1, -1, -1},
	};
	Renderer& renderer = *Renderer::Get();
	for (const Case& c : cases)
	{
		while (renderer.GetDebugView() != c.view)
			renderer.CycleDebugView(true);
		DrawFrame();
		// View 0 only hides the text.
		if (c.view != 0)
			EXPECT_EQ(renderer.GetDebugText()->GetText(), c.name);
		EXPECT_EQ(std::string(renderer.GetDebugViewName(c.view)), c.name);

		// The name: green glyph pixels in the text's box, none in view 0.
		int green = 0;
		for (int y = 10; y < 45; ++y)
			for (int x = 10; x < 200; ++x)
			{
				const Pixel pixel = At(x, y);
				green += pixel.g > 200 && pixel.r < 80 && pixel.b < 80;
			}
		if (c.view == 0)
			EXPECT_EQ(green, 0) << "no name without a debug view";
		else
			EXPECT_GT(green, 100) << c.name;

		const Pixel top = AtWorld({10.0f, 100.0f, 0.0f});
		if (c.r >= 0)
		{
			EXPECT_NEAR(top.r, c.r, 4) << c.name;
			EXPECT_NEAR(top.g, c.g, 4) << c.name;
			EXPECT_NEAR(top.b, c.b, 4) << c.name;
		}
		if (c.view == 2)
		{
			// The lights are skipped, so the lit scene holds the emissive colour alone.
			const std::array<float, 3> scene = SceneAtWorld({10.0f, 100.0f, 0.0f});
			EXPECT_NEAR(scene[0], 0.4f, 0.01f) << "the emissive pass adds onto the lit scene";
			EXPECT_NEAR(scene[1], 0.1f, 0.01f);
			EXPECT_NEAR(scene[2], 0.2f, 0.01f);
		}
		if (c.view == 5)
		{
			// The lit scene: the directional light on the top, only ambient on the front.
			EXPECT_GT(top.Sum(), AtWorld({10.0f, 40.0f, -50.0f}).Sum() + 30) << c.name;
		}
		if (c.view == 9)
		{
			// No occlusion on the open top; the floor at the cube's foot is occluded.
			EXPECT_GT(top.Sum(), 3 * 235) << c.name;
			EXPECT_LT(AtWorld({0.0f, 0.0f, -55.0f}).Sum(), AtWorld({0.0f, 0.0f, -300.0f}).Sum() - 15) << c.name;
		}
	}

	// The albedo view goes through the chosen tone mapper (here Lottes, gamma-encoded: brighter).
	SetTonemapMode(0);
	while (renderer.GetDebugView() != 1)
		renderer.CycleDebugView(false);
	DrawFrame();
	EXPECT_NEAR(AtWorld({10.0f, 100.0f, 0.0f}).g, int(Lottes(0.2f) * 255.0f + 0.5f), 4);
}

// Only a frame with an emitting material in view writes the emissive target;
// frames that leave it out neither show nor add the colour an earlier frame
// left in it.
TEST_F(PostProcessTest, EmissiveColourComesOnlyFromMaterialsThatEmit)
{
	SetBloom(false);
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	std::shared_ptr<MaterialInstanceAsset> probe = TintLastItem("MI_Glow");
	ASSERT_TRUE(probe);

	struct Case
	{
		float strength;
		uint8_t view;
		bool written;
		int r, g, b; // the debug view on the cube's top; -1: not probed
	};
	// In order: each frame follows the one before.
	const Case cases[] = {
		{0.0f, 0, false, -1, -1, -1},
		{0.5f, 0, true, -1, -1, -1},
		{0.0f, 8, false, 0, 0, 0},
		{0.5f, 8, true, 102, 26, 51},
		{0.0f, 0, false, -1, -1, -1},
	};
	const Vector3f top{10.0f, 100.0f, 0.0f};
	Renderer& renderer = *Renderer::Get();
	std::array<float, 3> unlit{};
	for (const Case& c : cases)
	{
		ASSERT_TRUE(probe->GetMaterial().SetParameter("EmissiveStrength", c.strength));
		while (renderer.GetDebugView() != c.view)
			renderer.CycleDebugView(true);
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		myList.SetAnnotationLog(nullptr);
		const std::string label = "strength " + std::to_string(c.strength) + " in view " + std::to_string(int(c.view));
		EXPECT_EQ(std::count(log.begin(), log.end(), "Emissive target left out"), c.written ? 0 : 1) << label;
		if (c.r >= 0)
		{
			const Pixel pixel = AtWorld(top);
			EXPECT_NEAR(pixel.r, c.r, 4) << label;
			EXPECT_NEAR(pixel.g, c.g, 4) << label;
			EXPECT_NEAR(pixel.b, c.b, 4) << label;
			continue;
		}
		const std::array<float, 3> scene = SceneAtWorld(top);
		if (c.strength == 0.0f && unlit == std::array<float, 3>{})
		{
			unlit = scene;
			continue;
		}
		// The lit scene gains the albedo times the strength, or nothing.
		const std::array<float, 3> emitted = {0.8f * c.strength, 0.2f * c.strength, 0.4f * c.strength};
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(scene[size_t(i)], unlit[size_t(i)] + emitted[size_t(i)], 0.01f) << label << " channel " << i;
	}

	// An emitter out of view (behind the camera, or past its side) needs no
	// emissive target; one reaching into view does.
	ASSERT_TRUE(probe->GetMaterial().SetParameter("EmissiveStrength", 0.5f));
	const Vector3f eye = myCamera.GetPosition();
	const Vector3f back = myCamera.GetTransform().GetForward() * -200.0f;
	struct Place
	{
		const char* name;
		Vector3f at;
		bool written;
	};
	const Place places[] = {{"behind the camera", eye + back, false}, {"far to the side", {100000.0f, 50.0f, 0.0f}, false},
		{"on the floor", {0.0f, 50.0f, 0.0f}, true}};
	for (const Place& place : places)
	{
		myItems.back()->myTransform = Matrix::CreateTranslation(place.at);
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		myList.SetAnnotationLog(nullptr);
		EXPECT_EQ(std::count(log.begin(), log.end(), "Emissive target left out"), place.written ? 0 : 1) << place.name;
	}
	while (renderer.GetDebugView() != 0)
		renderer.CycleDebugView(true);
}

// The recorded passes follow the switches: bloom, tone mapping and
// anti-aliasing come and go, and a debug view ends the frame after its
// output (no overlays), running the lights only for the shadow view.
// An environment map of one colour at every level lights the scene through
// one fixed lookup; the lit scene is the same, bit for bit, as through the
// two lookups along the normal and the reflection.
TEST_F(PostProcessTest, FlatEnvironmentLightsAsItsLookupsWould)
{
	SetBloom(false);
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	std::shared_ptr<TextureAsset> environment = AssetManager::Get()->GetDefaultCubeMap();
	ASSERT_TRUE(environment);
	Texture& texture = environment->GetTexture();
	ASSERT_TRUE(texture.myUniformAtEveryLevel) << "the default cube map is flat";
	std::vector<uint8_t> scenes[2];
	for (const bool flat : {true, false})
	{
		texture.myUniformAtEveryLevel = flat;
		DrawFrame();
		scenes[flat ? 0 : 1] = mySceneTexels;
	}
	texture.myUniformAtEveryLevel = true;
	ASSERT_EQ(scenes[0].size(), scenes[1].size());
	EXPECT_TRUE(scenes[0] == scenes[1]) << "the lit scene differs between the fixed lookup and the sampled ones";
	EXPECT_GT(SceneAtWorld({10.0f, 100.0f, 0.0f})[0], 0.0f) << "the cube is lit";
}

// The emissive colour reaches the lit scene once, whichever pass adds it:
// the ambient and directional pass when a directional light is in the first
// batch, the effects pass otherwise.
TEST_F(PostProcessTest, EmissiveColourIsAddedOnce)
{
	SetBloom(false);
	for (const bool directional : {true, false})
	{
		myItems.clear();
		myLights.clear();
		AddScene();
		if (directional)
			AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
		std::shared_ptr<MaterialInstanceAsset> probe = TintLastItem("MI_EmissiveProbe");
		ASSERT_TRUE(probe);
		std::array<float, 3> scene[2];
		for (int glow = 0; glow < 2; ++glow)
		{
			ASSERT_TRUE(probe->GetMaterial().SetParameter("EmissiveStrength", glow * 0.5f));
			DrawFrame();
			scene[glow] = SceneAtWorld({10.0f, 100.0f, 0.0f});
		}
		const float emissive[3] = {0.4f, 0.1f, 0.2f};
		for (int c = 0; c < 3; ++c)
			EXPECT_NEAR(scene[1][size_t(c)] - scene[0][size_t(c)], emissive[c], 0.01f) << (directional ? "with" : "without") << " a directional light, channel " << c;
	}
}

TEST_F(PostProcessTest, PassOrderFollowsTheSwitches)
{
	AddScene();
	AddDirectionalLight({0.0f, -1.0f, 0.0f}, 0.5f);
	auto record = [&]() {
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		myList.SetAnnotationLog(nullptr);
		return log;
	};
	// The post-processing region's sub-regions.
	auto postRegions = [](const std::vector<std::string>& aLog) {
		const auto at = std::find(aLog.begin(), aLog.end(), "Post-processing");
		std::vector<std::string> inner;
		int depth = 0;
		for (auto entry = at == aLog.end() ? at : at + 1; entry != aLog.end() && depth >= 0; ++entry)
		{
			if (*entry == "end")
				--depth;
			else if (entry->rfind("Set PSO: ", 0) != 0 && depth++ == 0)
				inner.push_back(*entry);
		}
		return inner;
	};
	auto drawsOverlays = [](const std::vector<std::string>& aLog) {
		const std::vector<std::string> top = TopRegions(aLog);
		return !top.empty() && top.back() == "Overlays";
	};

	const std::vector<std::string> full = record();
	EXPECT_EQ(postRegions(full), (std::vector<std::string>{"Luminance", "Bloom", "Tone mapping", "FXAA", "Transition"}));
	EXPECT_TRUE(drawsOverlays(full));
	// The bright parts straight at a quarter of the size, checked for any
	// colour (with the last frame's blur), blurred both ways and mixed with
	// the last frame's at half size; the tone mapper adds the result as it
	// reads the scene.
	const auto luminance = std::find(full.begin(), full.end(), "Luminance");
	ASSERT_NE(luminance, full.end());
	EXPECT_EQ(*(luminance + 1), "Set PSO: LuminancePSO");
	const auto bloom = std::find(full.begin(), full.end(), "Bloom");
	ASSERT_NE(bloom, full.end());
	const std::vector<std::string> bloomStates(bloom + 1, std::find(bloom, full.end(), "end"));
	EXPECT_EQ(bloomStates, (std::vector<std::string>{"Set PSO: BloomPresencePSO", "Set PSO: GaussianBlurHorizontalPSO", "Set PSO: GaussianBlurVerticalPSO",
		"Set PSO: BloomPSO"}));
	// With anti-aliasing on, the tone mapper draws the scene straight into
	// the copy the anti-aliasing reads; without it the scene is copied first.
	const auto tonemap = std::find(full.begin(), full.end(), "Tone mapping");
	ASSERT_NE(tonemap, full.end());
	EXPECT_EQ(*(tonemap + 1), "Set PSO: Tonemap_Linear_PSO") << "the tone mapper replaces its pixel shader";
	const auto fxaa = std::find(full.begin(), full.end(), "FXAA");
	ASSERT_NE(fxaa, full.end());
	EXPECT_EQ(*(fxaa + 1), "Set PSO: FXAA_PSO") << "no copy before the anti-aliasing";

	Renderer& renderer = *Renderer::Get();
	renderer.ToggleBloom();
	renderer.ToggleFXAA();
	SetTonemapMode(3);
	const std::vector<std::string> bare = record();
	EXPECT_EQ(postRegions(bare), (std::vector<std::string>{"Luminance", "Transition"}));
	EXPECT_TRUE(drawsOverlays(bare));
	ResetSwitches();
	renderer.ToggleFXAA();
	const std::vector<std::string> noFxaa = record();
	const auto copied = std::find(noFxaa.begin(), noFxaa.end(), "Tone mapping");
	ASSERT_NE(copied, noFxaa.end());
	EXPECT_EQ(*(copied + 1), "Set PSO: ResamplePSO");
	EXPECT_EQ(*(copied + 2), "Set PSO: Tonemap_Linear_PSO");
	ResetSwitches();

	struct Case
	{
		uint8_t view;
		bool lights;
	};
	for (const Case& c : {Case{2, false}, Case{5, true}})
	{
		while (renderer.GetDebugView() != c.view)
			renderer.CycleDebugView(true);
		const std::vector<std::string> log = record();
		EXPECT_EQ(postRegions(log), (std::vector<std::string>{"Luminance", "Bloom", "Debug view"})) << int(c.view);
		EXPECT_FALSE(drawsOverlays(log)) << int(c.view);
		const std::vector<std::string> top = TopRegions(log);
		EXPECT_EQ(std::count(top.begin(), top.end(), "Deferred lights"), c.lights ? 1 : 0) << int(c.view);
		const auto debug = std::find(log.begin(), log.end(), "Debug view");
		ASSERT_NE(debug, log.end());
		EXPECT_EQ(*(debug + 1), "Set PSO: RenderPassDebug_PSO");
	}
}

// The Game Buffer's values reach the transition pass, which blends over a
// grey scene: a hit reddens the edges for a second, an alert tints them,
// an interaction flashes them white, and the fade darkens everything. The
// frame's total time is 1 s.
TEST_F(PostProcessTest, GameBufferValuesReachTheTransition)
{
	SetTonemapMode(3);
	SetBloom(false);
	SetFXAA(false);
	struct Case
	{
		const char* what;
		float damage, fade, alert, interaction;
		Pixel corner, centre;
	};
	const Case cases[] = {
		{"nothing happened", 0.0f, 1.0f, 0.0f, 0.0f, {128, 128, 128}, {128, 128, 128}},
		{"hurt just now", 1.0f, 1.0f, 0.0f, 0.0f, {148, 27, 27}, {128, 128, 128}},
		{"hurt half a second ago", 0.5f, 1.0f, 0.0f, 0.0f, {138, 77, 77}, {128, 128, 128}},
		{"an enemy is alerted", 0.0f, 1.0f, 1.0f, 0.0f, {135, 90, 90}, {128, 128, 128}},
		{"interacted just now", 0.0f, 1.0f, 0.0f, 1.0f, {191, 191, 191}, {128, 128, 128}},
		{"fading", 0.0f, 0.25f, 0.0f, 0.0f, {32, 32, 32}, {32, 32, 32}},
	};
	Renderer& renderer = *Renderer::Get();
	for (const Case& c : cases)
	{
		renderer.SetDamageTime(c.damage);
		renderer.SetFadeValue(c.fade);
		renderer.SetAlertState(c.alert);
		renderer.SetInteractionTime(c.interaction);
		const GameBufferData& data = renderer.GetGameBufferData();
		EXPECT_EQ(data.myDamageTime, c.damage);
		DrawSceneColor({0.5f, 0.5f, 0.5f});
		const Pixel corner = At(0, 0);
		const Pixel centre = At(Width / 2, Height / 2);
		EXPECT_NEAR(corner.r, c.corner.r, 5) << c.what;
		EXPECT_NEAR(corner.g, c.corner.g, 5) << c.what;
		EXPECT_NEAR(corner.b, c.corner.b, 5) << c.what;
		EXPECT_NEAR(centre.r, c.centre.r, 3) << c.what;
		EXPECT_NEAR(centre.g, c.centre.g, 3) << c.what;
	}
}

// With the default switches the anti-aliasing draws straight into the
// output and the transition blends over that; while it would blend nothing
// (nothing happened, or an interaction long enough ago) the pass is left
// out. The frame's total time is 1 s.
TEST_F(PostProcessTest, TransitionIsDrawnOverTheOutputWhileItShows)
{
	struct Case
	{
		const char* what;
		float damage, fade, alert, interaction;
		bool drawn;
	};
	const Case cases[] = {
		{"nothing happened", 0.0f, 1.0f, 0.0f, 0.0f, false},
		{"interacted 0.75 s ago", 0.0f, 1.0f, 0.0f, 0.25f, false},
		{"interacted 0.25 s ago", 0.0f, 1.0f, 0.0f, 0.75f, true},
		{"hurt just now", 1.0f, 1.0f, 0.0f, 0.0f, true},
		{"an enemy is alerted", 0.0f, 1.0f, 1.0f, 0.0f, true},
		{"fading", 0.0f, 0.25f, 0.0f, 0.0f, true},
	};
	Renderer& renderer = *Renderer::Get();
	Pixel idleCorner{}, idleCentre{};
	for (const Case& c : cases)
	{
		renderer.SetDamageTime(c.damage);
		renderer.SetFadeValue(c.fade);
		renderer.SetAlertState(c.alert);
		renderer.SetInteractionTime(c.interaction);
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawSceneColor({0.5f, 0.5f, 0.5f});
		myList.SetAnnotationLog(nullptr);
		const auto transition = std::find(log.begin(), log.end(), "Transition");
		ASSERT_NE(transition, log.end()) << c.what;
		EXPECT_EQ(*(transition + 1) == "Set PSO: Transition_PSO", c.drawn) << c.what;

		const Pixel corner = At(0, 0);
		const Pixel centre = At(Width / 2, Height / 2);
		if (&c == &cases[0])
		{
			idleCorner = corner;
			idleCentre = centre;
			EXPECT_GT(centre.Sum(), 3 * 150) << "mid grey, tone-mapped and gamma-encoded";
		}
		if (!c.drawn)
			EXPECT_NEAR(corner.Sum(), idleCorner.Sum(), 1) << c.what;
		else if (c.fade >= 1.0f)
			EXPECT_GT(std::abs(corner.Sum() - idleCorner.Sum()), 30) << c.what;
		EXPECT_NEAR(centre.Sum(), c.fade < 1.0f ? idleCentre.Sum() / 4 : idleCentre.Sum(), 6) << c.what;
	}
}

// The first batch's point lights that cast no shadows are added by its
// first pass, with the ambient and directional light: the lit scene is the
// one their own pass makes. That one is drawn with the directional light put
// in a second batch, behind points that reach nothing on screen. The passes
// apart round their sum to half floats after each pass, the first pass once:
// the two differ by a few steps of the half-float scene at most (a step here
// is a 1024th of the value).
TEST_F(FrameTest, PointLightsInTheFirstPassLightAsTheirOwnPass)
{
	ShowLinearScene();
	AddScene();
	struct Case
	{
		const char* what;
		bool shadows;
		std::vector<Vector3f> points;
	};
	const Case cases[] = {
		{"a point light", false, {{-250.0f, 40.0f, -100.0f}}},
		{"three, one out of view, under the shadow light", true, {{-250.0f, 40.0f, -100.0f}, {150.0f, 120.0f, 50.0f}, {0.0f, 40.0f, -3000.0f}}},
	};
	auto halfAt = [](const std::vector<uint8_t>& aTexels, size_t aIndex) {
		return HalfToFloat(uint16_t(aTexels[aIndex * 2] | (aTexels[aIndex * 2 + 1] << 8)));
	};
	for (const Case& c : cases)
	{
		auto draw = [&](bool aTogether, std::vector<std::string>& aPasses) {
			myLights.clear();
			if (aTogether)
				AddDirectionalLight({0.2f, -1.0f, 0.3f}, 0.5f, c.shadows);
			for (const Vector3f& point : c.points)
				AddPointLight(point, 400.0f, 1500.0f);
			if (!aTogether)
			{
				while (myLights.size() < 8)
					AddPointLight({0.0f, 5000.0f, 0.0f}, 10.0f, 1.0f);
				AddDirectionalLight({0.2f, -1.0f, 0.3f}, 0.5f, c.shadows);
			}
			std::vector<std::string> log;
			myList.SetAnnotationLog(&log);
			DrawFrame();
			DrawFrame();
			myList.SetAnnotationLog(nullptr);
			auto entry = std::find(log.rbegin(), log.rend(), "Deferred lights").base();
			for (aPasses.clear(); entry != log.end() && *entry != "end"; ++entry)
				aPasses.push_back(*entry);
			return mySceneTexels;
		};
		std::vector<std::string> passes[2];
		const std::vector<uint8_t> together = draw(true, passes[0]);
		const std::vector<uint8_t> apart = draw(false, passes[1]);
		EXPECT_EQ(std::count(passes[0].begin(), passes[0].end(), "Set PSO: DeferredPointLightPSO"), 0) << c.what;
		EXPECT_EQ(std::count(passes[1].begin(), passes[1].end(), "Set PSO: DeferredPointLightPSO"), 1) << c.what;
		ASSERT_EQ(together.size(), apart.size());
		size_t differing = 0;
		float largest = 0.0f;
		for (size_t i = 0; i < together.size() / 2; ++i)
		{
			if (i % 4 == 3)
				continue;  // alpha: what each pass adds
			const float a = halfAt(together, i), b = halfAt(apart, i);
			const float step = std::max(std::abs(b), 1e-3f) / 1024.0f;
			largest = std::max(largest, std::abs(a - b) / step);
			differing += a != b;
		}
		EXPECT_LE(largest, 4.0f) << c.what << ": " << differing << " channels differ";
		// Lit at all: the point lights show where they reach.
		EXPECT_GT(AtWorld({-250.0f, 0.0f, -100.0f}).Sum(), AtWorld({250.0f, 0.0f, 100.0f}).Sum() + 30) << c.what;
	}
}

// Under each kind of light a cube casts its shadow on the floor: the floor
// in the shadow is much darker than without shadows, while the floor outside
// it and the cube's own lit top keep their brightness (no self-shadowing).
TEST_F(FrameTest, CastersDarkenTheirReceivers)
{
	struct Case
	{
		const char* what;
		std::function<void(bool)> addLight;
		Vector3f shadowed; // on the floor, in the cube's shadow
		Vector3f lit;      // on the floor, as far from the light, outside it
	};
	// The directional light falls towards +x: the top's edge at x = 50 and
	// height 100 lands at x = 100. The point and spot lights stand 300 above
	// x = -150: the shadow reaches from the cube out to x = 150.
	const Case cases[] = {
		{"directional", [&](bool aShadows) { AddDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f, aShadows); }, {80.0f, 0.0f, 0.0f},
			{-80.0f, 0.0f, 0.0f}},
		{"point", [&](bool aShadows) { AddPlacedPointLight({-150.0f, 300.0f, 0.0f}, 1000.0f, 150000.0f, aShadows); },
			{100.0f, 0.0f, 0.0f}, {-400.0f, 0.0f, 0.0f}},
		{"spot", [&](bool aShadows) { AddDownwardSpotLight({-150.0f, 300.0f, 0.0f}, 1000.0f, 150000.0f, aShadows); },
			{100.0f, 0.0f, 0.0f}, {-400.0f, 0.0f, 0.0f}},
	};
	ShowLinearScene();
	AddScene();
	const Vector3f top{10.0f, 100.0f, 10.0f};
	myLights.clear();
	DrawFrame();
	const Pixel ambient = AtWorld(cases[0].shadowed);
	for (const Case& c : cases)
	{
		Pixel without[3], with[3];
		for (bool shadows : {false, true})
		{
			myLights.clear();
			c.addLight(shadows);
			DrawFrame();
			Pixel* probes = shadows ? with : without;
			probes[0] = AtWorld(c.shadowed);
			probes[1] = AtWorld(c.lit);
			probes[2] = AtWorld(top);
		}
		// In the shadow only the ambient light remains.
		const int share = without[0].Sum() - ambient.Sum();
		EXPECT_GT(share, 90) << c.what << ": the light reaches the probe without shadows";
		EXPECT_LT(with[0].Sum() - ambient.Sum(), share / 8 + 3)
			<< c.what << ": in the shadow " << with[0].Sum() << ", without shadows " << without[0].Sum() << ", ambient " << ambient.Sum();
		EXPECT_NEAR(with[1].Sum(), without[1].Sum(), 9) << c.what << ": the floor beside the shadow";
		EXPECT_NEAR(with[2].Sum(), without[2].Sum(), 9) << c.what << ": the cube's top";
	}
}

// Each cascade casts: with the camera pulled back, the big cube's shadow
// lies in the near, the middle and the far slice in turn, and is found in
// that cascade's map (a wrong map or wrong place in it loses the shadow).
TEST_F(FrameTest, EachCascadeCastsItsShadow)
{
	ShowLinearScene();
	AddScene(200.0f, "SM_BigCube");
	// Light falling towards +x at 45 degrees: the shadow covers x 200 to 600.
	const Vector3f shadowed{400.0f, 0.0f, 0.0f};
	const Vector3f lit{-400.0f, 0.0f, 0.0f};
	const Matrix start = myCamera.GetTransform();
	const struct
	{
		float pullBack;
		int cascade;
	} cases[] = {{0.0f, 0}, {500.0f, 1}, {2500.0f, 2}};
	for (const auto& c : cases)
	{
		// Back along the view direction (the transform's third row).
		const Vector3f forward{start(2, 0), start(2, 1), start(2, 2)};
		myCamera.SetTransform(start * Matrix::CreateTranslation(forward * -c.pullBack));
		const float depth = (CommonUtilities::Vector4<float>(shadowed.x, shadowed.y, shadowed.z, 1.0f) * myCamera.GetTransform().GetFastInverse()).z;
		const std::array<float, 2> splits = DirectionalLightInstance::GetCascadeSplits(myCamera);
		ASSERT_EQ(int(depth >= splits[0]) + int(depth >= splits[1]), c.cascade) << "the probe's slice at depth " << depth;
		Pixel with[2], without[2];
		for (bool shadows : {false, true})
		{
			myLights.clear();
			AddDirectionalLight({1.0f, -1.0f, 0.0f}, 0.5f, shadows);
			DrawFrame();
			Pixel* probes = shadows ? with : without;
			probes[0] = AtWorld(shadowed);
			probes[1] = AtWorld(lit);
		}
		EXPECT_LT(with[0].Sum(), without[0].Sum() - 60) << "cascade " << c.cascade << ": with shadows " << with[0].Sum() << ", without "
														 << without[0].Sum();
		EXPECT_NEAR(with[1].Sum(), without[1].Sum(), 9) << "cascade " << c.cascade << ": the lit side";
	}
	myCamera.SetTransform(start);
}

// A cascade's block minima follow what each frame draws into it in part; a
// frame that draws it whole makes them under its casters' footprints. The lighting leaves its filter out where they say a point is
// lit. The lit scene is the same bit for bit as without them, the cube's
// shadow included, before and after the cube moves.
TEST_F(FrameTest, CascadeMinimaLeaveTheLitSceneAsTheFilterLightsIt)
{
	ShowLinearScene();
	AddScene();
	auto& light = static_cast<DirectionalLightInstance&>(AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f));
	// The same frame lit without the minima: a light without them filters every point.
	auto withoutMinima = [&]() {
		std::unique_ptr<Texture> kept = std::move(light.myCascadeMinima);
		DrawFrame();
		EXPECT_EQ(light.myMinimaValid, 0u);
		light.myCascadeMinima = std::move(kept);
		return mySceneTexels;
	};
	for (const float moved : {0.0f, 60.0f})
	{
		if (moved != 0.0f)
		{
			DrawFrame();
			myItems.back()->myTransform = Matrix::CreateTranslation({0.0f, 50.0f, moved});
		}
		else
		{
			DrawFrame();
			EXPECT_EQ(light.myMinimaValid, 7u) << "the first frame draws the cascades whole and makes their minima under the casters";
			const std::vector<uint8_t> first = mySceneTexels;
			EXPECT_TRUE(withoutMinima() == first) << "the lit scene changed with minima made under the casters";
		}
		DrawFrame();
		EXPECT_EQ(light.myMinimaValid, 7u) << "the minima are current, the cube at z " << moved;
		const std::vector<uint8_t> withMinima = mySceneTexels;
		const Pixel shadowed = AtWorld({80.0f, 0.0f, moved});
		const Pixel lit = AtWorld({-80.0f, 0.0f, moved});
		EXPECT_TRUE(withoutMinima() == withMinima) << "the lit scene changed with the minima, the cube at z " << moved;
		EXPECT_LT(shadowed.Sum() + 60, lit.Sum()) << "the cube's shadow, the cube at z " << moved;
	}
	// A moving camera draws the cascades whole every frame.
	const Matrix start = myCamera.GetTransform();
	for (const float step : {40.0f, 80.0f})
	{
		myCamera.SetTransform(start * Matrix::CreateTranslation({step, 0.0f, 0.0f}));
		DrawFrame();
		EXPECT_EQ(light.myMinimaValid, 7u) << "the camera moved by " << step;
		const std::vector<uint8_t> moving = mySceneTexels;
		EXPECT_TRUE(withoutMinima() == moving) << "the lit scene changed with the minima, the camera moved by " << step;
	}
	myCamera.SetTransform(start);
}

// The middle and far cascades share a layer of the cascade array: a caster
// moving in the far slice alone draws the far cascade again and keeps the
// middle one, whose shadow stays (clearing the whole layer would lose it).
TEST_F(FrameTest, RedrawingOneCascadeKeepsItsNeighbourInTheLayer)
{
	ShowLinearScene();
	AddScene();
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	for (const auto& face : CubeFaces)
		AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, 50.0f);
	AddItem(MakeMeshAsset("SM_FarCube", vertices, indices), Matrix::CreateTranslation({0, 50, 4000}));
	AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f);
	// Pulled back so that the cube's shadow (x 50 to 100) lies in the middle slice.
	const Matrix start = myCamera.GetTransform();
	const Vector3f forward{start(2, 0), start(2, 1), start(2, 2)};
	myCamera.SetTransform(start * Matrix::CreateTranslation(forward * -500.0f));
	const float depth = (CommonUtilities::Vector4<float>(80.0f, 0.0f, 0.0f, 1.0f) * myCamera.GetTransform().GetFastInverse()).z;
	const std::array<float, 2> splits = DirectionalLightInstance::GetCascadeSplits(myCamera);
	ASSERT_TRUE(depth > splits[0] && depth < splits[1]) << "the probe's depth " << depth;
	auto drawn = [&](const std::vector<std::string>& aLog, const char* aRegion) {
		const auto at = std::find(aLog.begin(), aLog.end(), aRegion);
		for (auto entry = at == aLog.end() ? at : at + 1; entry != aLog.end() && *entry != "end"; ++entry)
			if (entry->rfind("Set PSO: ", 0) == 0)
				return true;
		return false;
	};
	auto shadowDrop = [&]() { return AtWorld({-120.0f, 0.0f, 0.0f}).Sum() - AtWorld({80.0f, 0.0f, 0.0f}).Sum(); };
	DrawFrame();
	DrawFrame();
	EXPECT_GT(shadowDrop(), 60) << "the middle cascade casts the cube's shadow";
	myItems.back()->myTransform = Matrix::CreateTranslation({300, 50, 4000});
	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame();
	myList.SetAnnotationLog(nullptr);
	EXPECT_TRUE(drawn(log, "Cascade 2")) << "the far caster moved";
	EXPECT_FALSE(drawn(log, "Cascade 1")) << "nothing moved in the middle slice";
	EXPECT_GT(shadowDrop(), 60) << "the kept middle cascade still casts the cube's shadow";
	myCamera.SetTransform(start);
}

// A shadow map is drawn again only when what it holds changed: a frame with
// the same light, casters and camera keeps the cascades (their regions hold
// no draws) and still casts from them; a moved caster, a turned light or a
// moved camera (a new fit) draws them again.
TEST_F(FrameTest, ShadowMapsAreRedrawnOnlyWhenTheirLightOrCastersMove)
{
	ShowLinearScene();
	AddScene();
	LightInstance& light = AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f);
	// Whether the frame drew into cascade 0: pipeline states set inside its region.
	auto drawsCascade = [&]() {
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		myList.SetAnnotationLog(nullptr);
		const auto at = std::find(log.begin(), log.end(), "Cascade 0");
		EXPECT_NE(at, log.end()) << "the region is recorded either way";
		int depth = 0;
		for (auto entry = at == log.end() ? at : at + 1; entry != log.end() && depth >= 0; ++entry)
		{
			if (*entry == "end")
				--depth;
			else if (entry->rfind("Set PSO: ", 0) == 0)
				return true;
			else
				++depth;
		}
		return false;
	};
	auto shadowDrop = [&](float aX) { return AtWorld({aX - 200.0f, 0.0f, 0.0f}).Sum() - AtWorld({aX, 0.0f, 0.0f}).Sum(); };

	EXPECT_TRUE(drawsCascade()) << "the first frame draws the map";
	EXPECT_FALSE(drawsCascade()) << "nothing moved: the map is kept";
	EXPECT_GT(shadowDrop(80.0f), 60) << "the kept map still casts the cube's shadow";

	myItems[1]->myTransform = Matrix::CreateTranslation({-200.0f, 50.0f, 0.0f});
	EXPECT_TRUE(drawsCascade()) << "a moved caster";
	EXPECT_GT(shadowDrop(-120.0f), 60) << "the shadow went with the cube";
	EXPECT_NEAR(AtWorld({80.0f, 0.0f, 0.0f}).Sum(), AtWorld({280.0f, 0.0f, 0.0f}).Sum(), 12) << "and left its old place";
	EXPECT_FALSE(drawsCascade());

	const Vector3f turned = Vector3f{0.6f, -1.0f, 0.0f}.GetNormalized();
	light.myData.myDirection[0] = turned.x;
	light.myData.myDirection[1] = turned.y;
	EXPECT_TRUE(drawsCascade()) << "a turned light";

	myCamera.SetTransform(myCamera.GetTransform() * Matrix::CreateTranslation({37.0f, 0.0f, 0.0f}));
	EXPECT_TRUE(drawsCascade()) << "a moved camera";
}

// A caster that moves, goes or comes while the camera and light stay gets
// only the texels it covered and covers drawn again (the other casters over
// them included): the lit scene is then exactly the one that drawing the
// cascades whole gives. A frame where nothing changed draws nothing into them.
TEST_F(FrameTest, ChangedCastersRedrawTheirTexelsAsAWholeRedrawWould)
{
	ShowLinearScene();
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	for (const auto& face : CubeFaces)
		AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, 25.0f);
	const std::shared_ptr<MeshAsset> small = MakeMeshAsset("SM_SmallCube", vertices, indices, 44.0f);
	const struct
	{
		const char* what;
		std::function<void()> change;
	} cases[] = {
		{"a caster moves", [this] { myItems.back()->myTransform = Matrix::CreateTranslation({-110.0f, 25.0f, 70.0f}); }},
		{"a caster goes", [this] { myItems.pop_back(); }},
		{"a caster comes", [this, &small] { AddItem(small, Matrix::CreateTranslation({150.0f, 25.0f, -120.0f})); }},
	};
	for (const auto& c : cases)
	{
		myItems.clear();
		myLights.clear();
		AddScene();
		AddItem(small, Matrix::CreateTranslation({-150.0f, 25.0f, 100.0f}));
		auto& light = static_cast<DirectionalLightInstance&>(AddShadowedDirectionalLight({0.5f, -1.0f, 0.2f}, 0.5f));
		DrawFrame();
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		for (const char* cascade : {"Cascade 0", "Cascade 1", "Cascade 2"})
			EXPECT_FALSE(RegionHolds(log, cascade, "Set PSO: ")) << c.what << ": nothing changed, " << cascade << " is kept";

		c.change();
		log.clear();
		DrawFrame();
		myList.SetAnnotationLog(nullptr);
		EXPECT_TRUE(RegionHolds(log, "Cascade 0", "Changed casters")) << c.what << ": the near cascade is drawn in part";
		const std::vector<uint8_t> inPart = mySceneTexels;
		light.myCascadeSignatures = {0, 0, 0};
		DrawFrame();
		EXPECT_EQ(DifferingBytes(inPart, mySceneTexels), 0u) << c.what << ": bytes of the lit scene differ from one with the cascades drawn whole";
	}
}

// A caster's material loaded again in place (here onto a vertex shader that
// moves the cube 200 along x) draws every shadow map again although its
// light, item and camera stayed: the lit scene is the one that drawing the
// maps afresh gives, the shadows gone with the cube.
TEST_F(FrameTest, ReloadedCasterMaterialsRedrawTheShadowMaps)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("korvel-shadow-reload-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	std::ofstream(folder / "ShiftedAlongX_VS.hlsl") << R"(#include "MeshVertexShader.hlsli"
MeshPixelInput main(MeshVertexInput aInput)
{
	aInput.Position.x += 200.0f;
	return TransformMeshVertex(aInput);
}
)";
	const auto writeMaterial = [&](const char* aVertexShader) {
		std::ofstream(folder / "M_ReloadedCaster.json") << R"({"Name": "M_ReloadedCaster", "PSO": {"Domain": "Deferred", "VertexShader": ")"
														<< aVertexShader << R"(", "PixelShader": "Deferred_Default_PS"}})";
	};
	writeMaterial("Default_VS");
	AssetRegistry& registry = AssetManager::Get()->GetRegistry();
	registry.RegisterFile(folder / "ShiftedAlongX_VS.hlsl");
	registry.RegisterFile(folder / "M_ReloadedCaster.json");
	const std::shared_ptr<MaterialAsset> material = AssetManager::Get()->GetAsset<MaterialAsset>("M_ReloadedCaster");
	ASSERT_TRUE(material);

	ShowLinearScene();
	AddScene();
	myItems.back()->myModel->SetMaterial(0, material);
	auto& sun = static_cast<DirectionalLightInstance&>(AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f));
	auto& lamp = static_cast<PointLightInstance&>(AddPlacedPointLight({-150.0f, 300.0f, 0.0f}, 1000.0f, 150000.0f, true));
	DrawFrame();
	DrawFrame();
	writeMaterial("ShiftedAlongX_VS");
	const bool reloaded = registry.Reload("M_ReloadedCaster");
	std::filesystem::remove_all(folder);
	ASSERT_TRUE(reloaded);
	DrawFrame();
	const std::vector<uint8_t> kept = mySceneTexels;

	sun.myCascadeSignatures = {0, 0, 0};
	lamp.myShadowSignature = 0;
	DrawFrame();
	EXPECT_EQ(DifferingBytes(kept, mySceneTexels), 0u) << "bytes of the lit scene differ from one with its shadow maps drawn afresh";
	EXPECT_LT(AtWorld({280.0f, 0.0f, 0.0f}).Sum() + 60, AtWorld({80.0f, 0.0f, 0.0f}).Sum()) << "the sun's shadow moved with the cube";
}

// Of two shadowed directional lights only the first casts: the second still
// lights the floor in the first one's shadow and leaves no shadow of its own.
TEST_F(FrameTest, OnlyTheFirstShadowedDirectionalLightCasts)
{
	ShowLinearScene();
	AddScene();
	AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f);
	DrawFrame();
	const Pixel oneLight = AtWorld({80.0f, 0.0f, 0.0f});
	AddShadowedDirectionalLight({-0.5f, -1.0f, 0.0f}, 0.5f);
	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame();
	myList.SetAnnotationLog(nullptr);
	const Pixel twoLights = AtWorld({80.0f, 0.0f, 0.0f});
	const Pixel mirrored = AtWorld({-80.0f, 0.0f, 0.0f});
	EXPECT_GT(twoLights.Sum(), oneLight.Sum() + 60) << "the second light reaches into the first one's shadow";
	EXPECT_GT(mirrored.Sum(), twoLights.Sum() + 60) << "where the second light's shadow would fall both lights shine";
	EXPECT_EQ(std::count(log.begin(), log.end(), "Cascade 0"), 1) << "one set of cascades";
}

// A shadowed directional light has cascades only while it has a Light Buffer
// slot: as the 61st light it neither casts nor lights.
TEST_F(FrameTest, ShadowedDirectionalLightPastTheLightBufferCastsNothing)
{
	ShowLinearScene();
	AddScene();
	DrawFrame();
	const Pixel ambient = AtWorld({-80.0f, 0.0f, 0.0f});
	for (int position : {59, 60})
	{
		myLights.clear();
		for (int i = 0; i < position; ++i)
			AddPointLight({float(i), 2000.0f, 0.0f}, 10.0f, 1.0f);
		AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f);
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		testing::internal::CaptureStdout();
		DrawFrame();
		testing::internal::GetCapturedStdout();
		myList.SetAnnotationLog(nullptr);
		const bool inBuffer = position < 60;
		EXPECT_EQ(std::count(log.begin(), log.end(), "Cascade 0"), inBuffer ? 1 : 0) << "light " << position;
		const Pixel lit = AtWorld({-80.0f, 0.0f, 0.0f});
		const Pixel shadowed = AtWorld({80.0f, 0.0f, 0.0f});
		if (inBuffer)
			EXPECT_GT(lit.Sum(), shadowed.Sum() + 60) << "light " << position << " lights the floor and casts the cube's shadow";
		else
		{
			EXPECT_NEAR(lit.Sum(), ambient.Sum(), 6) << "light " << position << " lights nothing";
			EXPECT_NEAR(shadowed.Sum(), ambient.Sum(), 6) << "light " << position;
		}
	}
}

// The cascades are cut from the camera of the frame being recorded, also
// when the camera's field of view and depth range change after the light's
// first frame; the cube's shadow stays where it belongs.
TEST_F(FrameTest, CascadesFollowTheCameraOfEachFrame)
{
	ShowLinearScene();
	AddScene();
	auto& light = static_cast<DirectionalLightInstance&>(AddShadowedDirectionalLight({0.5f, -1.0f, 0.0f}, 0.5f));
	DrawFrame();
	myCamera.SetPerspective(70.0f, 2.0f, 3000.0f, Width, Height);
	DrawFrame();

	const std::array<float, 2> splits = DirectionalLightInstance::GetCascadeSplits(myCamera);
	EXPECT_FLOAT_EQ(light.myCascadeSplits[0], splits[0]);
	EXPECT_FLOAT_EQ(light.myCascadeSplits[1], splits[1]);
	const auto [width, height] = Renderer::Get()->GetBackBufferSize();
	const float planes[4] = {2.0f, splits[0], splits[1], 3000.0f};
	for (int i = 0; i < 3; ++i)
	{
		const Matrix expected = MakePerspectiveProjection(70.0f, planes[i], planes[i + 1], float(width), float(height));
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				EXPECT_NEAR(light.myCascadeProjections[i](r, c), expected(r, c), 1e-4f) << "cascade " << i << " (" << r << ", " << c << ")";
	}
	EXPECT_GT(AtWorld({-80.0f, 0.0f, 0.0f}).Sum(), AtWorld({80.0f, 0.0f, 0.0f}).Sum() + 60) << "the shadow falls beside the cube";
}

namespace
{
	// A square of side 2 x aHalf facing -z (towards the camera) at aCentre.
	std::shared_ptr<MeshAsset> MakeSquareFacingCamera(const char* aName, float aHalf)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		AddFace(vertices, indices, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, aHalf);
		return MakeMeshAsset(aName, vertices, indices);
	}

	// Live particles placed by hand (the emitter spawns none of its own):
	// one vertex each once the system is updated.
	struct HandParticle
	{
		Vector3f position;
		float size;
		CommonUtilities::Vector4<float> color;
	};

	std::shared_ptr<Emitter> MakeHandEmitter(const std::vector<HandParticle>& aParticles)
	{
		auto emitter = std::make_shared<Emitter>();
		emitter->SpawnRate = 0.0f;
		emitter->Particles.assign(std::max<size_t>(aParticles.size(), 1), Particle{});
		for (size_t i = 0; i < aParticles.size(); ++i)
		{
			Particle& particle = emitter->Particles[i];
			particle.Alive = true;
			particle.Lifetime = 100.0f;
			particle.Position = aParticles[i].position;
			particle.Size = {aParticles[i].size, aParticles[i].size, 1.0f};
			particle.Color = aParticles[i].color;
		}
		emitter->LiveCount = aParticles.size();
		return emitter;
	}

	// The regions and pipeline states between "Forward" and "Post-processing".
	std::vector<std::string> ForwardAndParticleEntries(const std::vector<std::string>& aLog)
	{
		const auto from = std::find(aLog.begin(), aLog.end(), "Forward");
		const auto to = std::find(from, aLog.end(), "Post-processing");
		return {from, to};
	}
}

// A see-through forward square in front of the floor: drawn over the lit
// scene, lit by the lights chosen for it (nearest first, directional ones
// always), blending with what lies behind.
TEST_F(FrameTest, ForwardMaterialDrawsOverTheLitSceneAndIsLit)
{
	std::shared_ptr<MaterialAsset> forward = AssetManager::Get()->GetAsset<MaterialAsset>("M_Forward_Default");
	ASSERT_TRUE(forward);
	auto glass = std::make_shared<MaterialInstanceAsset>();
	glass->SetParent("MI_RedGlass", forward);
	ASSERT_TRUE(glass->GetMaterial().SetParameter("AlbedoTint", CommonUtilities::Vector4<float>{1, 0, 0, 0.5f}));
	int lit = 0;
	ASSERT_TRUE(glass->GetMaterial().GetParameterValue<int>("ShouldBeLit", lit));
	EXPECT_EQ(lit, 1) << "the default forward material picks lights per item";

	AddScene();
	const Vector3f centre{-250.0f, 60.0f, -150.0f};
	AddItem(MakeSquareFacingCamera("SM_Glass", 50.0f), Matrix::CreateTranslation(centre));
	myItems.back()->myModel->SetMaterial(0, glass);

	struct Case
	{
		const char* what;
		bool directional;
		Vector3f point;
		bool reached;
	};
	const Case cases[] = {
		{"no lights", false, {0, 5000, 0}, false},
		{"a directional light shining on its face", true, {0, 5000, 0}, true},
		{"a point light just in front of it", false, {-250, 60, -250}, true},
		{"a point light out of reach", false, {400, 60, -250}, false},
	};
	int unlitRed = 0;
	for (const Case& c : cases)
	{
		myLights.clear();
		if (c.directional)
			AddDirectionalLight({0.0f, 0.0f, 1.0f}, 1.0f);
		AddPointLight(c.point, 200.0f, 2.0f);
		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame();
		myList.SetAnnotationLog(nullptr);

		// Red only comes from the square; grey floor shows through its half alpha.
		const Pixel pixel = AtWorld(centre);
		const int red = pixel.r - pixel.g;
		if (!c.directional && !c.reached)
		{
			// Only its faint ambient term is left.
			EXPECT_LT(red, 20) << c.what;
			unlitRed = red;
		}
		else
			EXPECT_GT(red, unlitRed + 25) << c.what << ": red " << red;
		EXPECT_GT(pixel.g, 10) << c.what << ": the floor behind shows through";

		// It does not read the lit-scene copy at t11, so none is made.
		const std::vector<std::string> entries = ForwardAndParticleEntries(log);
		const std::vector<std::string> expected = {"Forward", "Set PSO: MI_RedGlass", "end", "Particles", "end"};
		EXPECT_EQ(entries, expected) << c.what;
	}
}

// A forward material that reads the lit-scene copy at t11 gets it, made
// before any forward item draws: a square showing that copy shows the
// lit floor behind it.
TEST_F(FrameTest, ForwardMaterialReadingTheSceneCopySeesTheLitScene)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("korvel-scene-copy-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	std::ofstream(folder / "SeeThrough_PS.hlsl") << R"(#include "MeshInput.hlsli"
Texture2D SceneCopy : register(t11);
float4 main(MeshPixelInput aInput) : SV_Target
{
	return SceneCopy.Load(int3(aInput.Position.xy, 0));
}
)";
	std::ofstream(folder / "M_SeeThrough.json") << R"({"Name": "M_SeeThrough",
		"PSO": {"Domain": "Forward", "VertexShader": "Default_VS", "PixelShader": "SeeThrough_PS"}})";
	AssetRegistry& registry = AssetManager::Get()->GetRegistry();
	registry.RegisterFile(folder / "SeeThrough_PS.hlsl");
	registry.RegisterFile(folder / "M_SeeThrough.json");
	const std::shared_ptr<MaterialAsset> seeThrough = AssetManager::Get()->GetAsset<MaterialAsset>("M_SeeThrough");
	std::filesystem::remove_all(folder);
	ASSERT_TRUE(seeThrough);
	EXPECT_TRUE(seeThrough->GetMaterial().ReadsSceneCopy());

	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.3f}, 1.0f);
	const Vector3f centre{-250.0f, 60.0f, -150.0f};
	DrawFrame();
	const Pixel behind = AtWorld(centre);

	AddItem(MakeSquareFacingCamera("SM_SeeThrough", 50.0f), Matrix::CreateTranslation(centre));
	myItems.back()->myModel->SetMaterial(0, seeThrough);
	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame();
	myList.SetAnnotationLog(nullptr);
	const std::vector<std::string> expected = {"Forward", "Set PSO: ResamplePSO", "Set PSO: M_SeeThrough", "end", "Particles", "end"};
	EXPECT_EQ(ForwardAndParticleEntries(log), expected);
	const Pixel shown = AtWorld(centre);
	EXPECT_GT(behind.Sum(), 30) << "the lit floor";
	EXPECT_NEAR(shown.r, behind.r, 3);
	EXPECT_NEAR(shown.g, behind.g, 3);
	EXPECT_NEAR(shown.b, behind.b, 3);
}

// A material's parameters are written where HLSL packs them: in
// { float2 A; float3 B; } B starts the second 16-byte row, and both the
// shader's default and a value set by name reach the pixel shader there.
TEST_F(FrameTest, MaterialParametersReachTheShaderAtTheirPackedOffsets)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("korvel-packing-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	std::ofstream(folder / "Packed_PS.hlsl") << R"(#include "MeshInput.hlsli"
cbuffer MaterialBuffer : register(b3)
{
	float2 A = float2(0.0f, 0.0f);
	float3 B = float3(0.0f, 0.0f, 1.0f);
};
float4 main(MeshPixelInput aInput) : SV_Target
{
	return float4(B + float3(A, 0.0f), 1.0f);
}
)";
	std::ofstream(folder / "M_Packed.json") << R"({"Name": "M_Packed",
		"PSO": {"Domain": "Forward", "VertexShader": "Default_VS", "PixelShader": "Packed_PS"}})";
	AssetRegistry& registry = AssetManager::Get()->GetRegistry();
	registry.RegisterFile(folder / "Packed_PS.hlsl");
	registry.RegisterFile(folder / "M_Packed.json");
	const std::shared_ptr<MaterialAsset> packed = AssetManager::Get()->GetAsset<MaterialAsset>("M_Packed");
	std::filesystem::remove_all(folder);
	ASSERT_TRUE(packed);

	ShowLinearScene();
	AddScene();
	const Vector3f centre{-250.0f, 60.0f, -150.0f};
	AddItem(MakeSquareFacingCamera("SM_Packed", 50.0f), Matrix::CreateTranslation(centre));
	auto instance = std::make_shared<MaterialInstanceAsset>();
	instance->SetParent("MI_Packed", packed);
	myItems.back()->myModel->SetMaterial(0, instance);

	struct Case
	{
		const char* what;
		bool set;
		Pixel expected;
	};
	const Case cases[] = {
		{"the shader's default B (blue)", false, {0, 0, 255}},
		{"B set to green by name", true, {0, 255, 0}},
	};
	for (const Case& c : cases)
	{
		if (c.set)
			ASSERT_TRUE(instance->GetMaterial().SetParameter("B", Vector3f{0.0f, 1.0f, 0.0f}));
		DrawFrame();
		const Pixel pixel = AtWorld(centre);
		EXPECT_NEAR(pixel.r, c.expected.r, 40) << c.what;
		EXPECT_NEAR(pixel.g, c.expected.g, 40) << c.what;
		EXPECT_NEAR(pixel.b, c.expected.b, 40) << c.what;
	}
}

// Where no geometry is drawn the sky shows; geometry covers it.
TEST_F(FrameTest, SkyFillsWhereNothingWasDrawn)
{
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	DrawFrame();
	// The top row looks past the floor's far edge.
	const Pixel sky = At(Width / 2, 2);
	const Pixel floor = AtWorld({300.0f, 0.0f, -300.0f});
	EXPECT_GT(sky.Sum(), 30) << "the environment map, not the cleared target";

	// Without a sky model the spot keeps the cleared target's colour.
	Renderer::Get()->GetSkyboxItem()->myModel.reset();
	DrawFrame();
	const Pixel bare = At(Width / 2, 2);
	Renderer::Get()->ResetSkybox();
	EXPECT_GT(std::abs(bare.Sum() - sky.Sum()), 30) << "sky " << sky.Sum() << ", without sky " << bare.Sum();
	EXPECT_NEAR(AtWorld({300.0f, 0.0f, -300.0f}).Sum(), floor.Sum(), 6) << "the floor covers the sky";
}

// A flat environment map seen through the default sky material is one
// colour everywhere: the sky pass clears to it instead of drawing, with the
// same pixels as the drawn sky box.
TEST_F(FrameTest, AFlatSkyIsClearedToTheColourItWouldDraw)
{
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	ASSERT_TRUE(Renderer::Get()->GetEnvironmentTexture());
	ASSERT_TRUE(Renderer::Get()->GetEnvironmentTexture()->GetTexture().myUniformTexel) << "the default cube map is one colour";

	const auto skyEntries = [](const std::vector<std::string>& aLog) {
		const auto from = std::find(aLog.begin(), aLog.end(), "Sky");
		return std::vector<std::string>(from, std::find(from, aLog.end(), "G-buffer"));
	};
	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame();
	myList.SetAnnotationLog(nullptr);
	const Pixel cleared = At(Width / 2, 2);
	const Pixel clearedCorner = At(2, 2);
	EXPECT_EQ(skyEntries(log), (std::vector<std::string>{"Sky", "end"})) << "no sky draw";

	// A sky box turned ever so slightly is drawn as before.
	RenderItem& sky = *Renderer::Get()->GetSkyboxItem();
	const Matrix upright = sky.myTransform;
	sky.myTransform(0, 1) = 1e-6f;
	log.clear();
	myList.SetAnnotationLog(&log);
	DrawFrame();
	myList.SetAnnotationLog(nullptr);
	sky.myTransform = upright;
	EXPECT_EQ(skyEntries(log), (std::vector<std::string>{"Sky", "Set PSO: M_Default_Skybox", "end"}));
	const Pixel drawn = At(Width / 2, 2);
	EXPECT_EQ(cleared.r, drawn.r);
	EXPECT_EQ(cleared.g, drawn.g);
	EXPECT_EQ(cleared.b, drawn.b);
	EXPECT_EQ(clearedCorner.Sum(), At(2, 2).Sum());
	EXPECT_GT(drawn.Sum(), 30);
}

// Particles are drawn after the lighting into the lit scene, tested against
// the scene's depth: one in the open shows, one behind the cube is hidden,
// and a soft one just above the floor fades where it meets it.
TEST_F(FrameTest, ParticlesShowAfterLightingAndHideBehindGeometry)
{
	AddScene();
	AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
	const Vector3f open{-200.0f, 150.0f, -100.0f};
	const Vector3f hidden{0.0f, 20.0f, 80.0f};
	const CommonUtilities::Vector4<float> green{0.0f, 1.0f, 0.0f, 1.0f};

	DrawFrame();
	const Pixel openBefore = AtWorld(open);
	const Pixel hiddenBefore = AtWorld(hidden);

	ParticleSystem system;
	system.GetEmitters().push_back(MakeHandEmitter({{open, 40.0f, green}, {hidden, 20.0f, green}}));
	ASSERT_TRUE(system.GetEmitters()[0]->Material) << "the default particle material";
	system.Update(0.0f);
	ASSERT_EQ(system.GetVertexCount(), 2u);

	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&system); });
	myList.SetAnnotationLog(nullptr);
	const Pixel shown = AtWorld(open);
	EXPECT_GT(shown.g, shown.r + 100) << "the particle covers the floor: " << shown.r << ", " << shown.g << ", " << shown.b;
	EXPECT_NEAR(AtWorld(hidden).Sum(), hiddenBefore.Sum(), 6) << "the cube hides the particle behind it";
	EXPECT_LT(openBefore.g, openBefore.r + 30);

	const std::vector<std::string> entries = ForwardAndParticleEntries(log);
	const std::vector<std::string> expected = {"Forward", "end", "Particles", "Set PSO: MI_ParticleSprites", "end"};
	EXPECT_EQ(entries, expected);

	// A particle resting 5 units above the floor: soft, it all but vanishes
	// into the floor; hard, it shows in full.
	const Vector3f low{250.0f, 5.0f, -200.0f};
	ParticleSystem lowSystem;
	lowSystem.GetEmitters().push_back(MakeHandEmitter({{low, 30.0f, green}}));
	const Pixel floor = AtWorld(low);
	int softGreen = 0;
	for (bool soft : {true, false})
	{
		lowSystem.GetEmitters()[0]->UseSoftParticles = soft;
		lowSystem.Update(0.0f);
		DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&lowSystem); });
		const Pixel pixel = AtWorld(low);
		const int greenExcess = (pixel.g - pixel.r) - (floor.g - floor.r);
		if (soft)
			softGreen = greenExcess;
		else
			EXPECT_GT(greenExcess, softGreen + 100) << "soft " << softGreen << ", hard " << greenExcess;
	}
	EXPECT_LT(softGreen, 40);
}

// Emitters are drawn one range after another from one vertex buffer; one
// without vertices draws nothing, one without material still takes its range.
TEST_F(FrameTest, ParticleEmittersDrawTheirOwnRanges)
{
	AddScene();
	const Vector3f left{-200.0f, 150.0f, -100.0f};
	const Vector3f right{200.0f, 150.0f, -100.0f};
	ParticleSystem system;
	system.GetEmitters().push_back(MakeHandEmitter({}));
	system.GetEmitters().push_back(MakeHandEmitter({{left, 40.0f, {1, 0, 0, 1}}}));
	system.GetEmitters().push_back(MakeHandEmitter({{right, 40.0f, {0, 0, 1, 1}}}));
	system.Update(0.0f);
	ASSERT_EQ(system.GetVertexCount(), 2u);
	DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&system); });
	EXPECT_GT(AtWorld(left).r, AtWorld(left).b + 100) << "the second emitter's range is its own red particle";
	EXPECT_GT(AtWorld(right).b, AtWorld(right).r + 100) << "the third emitter's draw starts after the second's vertex";

	// Without a material the middle emitter draws nothing; the last one
	// still finds its own vertex.
	system.GetEmitters()[1]->Material.reset();
	DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&system); });
	EXPECT_LT(AtWorld(left).r, AtWorld(left).b + 30);
	EXPECT_GT(AtWorld(right).b, AtWorld(right).r + 100);

	// A system without emitters, or whose buffer was never made, draws nothing.
	ParticleSystem empty;
	empty.Update(0.0f);
	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&empty); });
	myList.SetAnnotationLog(nullptr);
	const std::vector<std::string> entries = ForwardAndParticleEntries(log);
	EXPECT_EQ(std::count(entries.begin(), entries.end(), "Set PSO: MI_ParticleSprites"), 0);
}

// A placed effect as a level places it: the level class's loader makes the
// component on an actor, the scene runs it, the scene layer gathers its
// system and the frame draws it where the actor stands.
TEST_F(FrameTest, PlacedParticleComponentIsGatheredAndDrawn)
{
	ActorRegistry registry;
	SetActorRegistry(&registry);
	{
		AddScene();
		AddDirectionalLight({0.2f, -1.0f, 0.0f}, 0.5f);
		DrawFrame();
		const std::vector<uint8_t> before = myPixels;

		Scene scene;
		const Vector3f place{-200.0f, 150.0f, -100.0f};
		Actor actor = scene.CreateActor("Dust");
		actor.SetWorldPosition(place);
		JsonDocument entry;
		ASSERT_TRUE(entry.Parse(R"({"Properties": [{"Name": "ParticleType", "Value": "P_runParticles"}]})"));
		const CustomComponentLoader* loader = AssetManager::Get()->FindCustomComponentLoader("BP_Particlecomponent_C");
		ASSERT_NE(loader, nullptr);
		(*loader)(entry.GetRoot(), entry.GetRoot(), Matrix(), actor);
		ASSERT_TRUE(actor.HasComponent<ParticleSystemComponent>());
		scene.Start();
		for (int i = 0; i < 4; ++i)
			scene.Update(0.1f);
		ParticleSystem* system = actor.GetComponent<ParticleSystemComponent>()->FindParticleSystem("P_runParticles");
		ASSERT_NE(system, nullptr);
		ASSERT_GT(system->GetVertexCount(), 0u);

		std::vector<std::string> log;
		myList.SetAnnotationLog(&log);
		DrawFrame([&](RenderQueue& aQueue) { SceneLayer::SubmitParticleSystems(scene, aQueue, myCamera.GetPosition()); });
		myList.SetAnnotationLog(nullptr);
		const std::vector<std::string> entries = ForwardAndParticleEntries(log);
		EXPECT_EQ(std::count(entries.begin(), entries.end(), "Set PSO: MI_ParticleSprites"), 1) << "one emitter, one draw";

		// Some pixels near the actor changed, none far from it.
		const CommonUtilities::Vector4<float> clip =
			CommonUtilities::Vector4<float>(place.x, place.y, place.z, 1.0f) * myCamera.GetTransform().GetFastInverse() * myCamera.GetProjection();
		const int cx = int((clip.x / clip.w + 1.0f) * 0.5f * Width);
		const int cy = int((1.0f - clip.y / clip.w) * 0.5f * Height);
		int near = 0;
		int far = 0;
		for (int y = 0; y < Height; ++y)
			for (int x = 0; x < Width; ++x)
			{
				const size_t at = (size_t(y) * Width + size_t(x)) * 4;
				const int change = std::abs(myPixels[at] - before[at]) + std::abs(myPixels[at + 1] - before[at + 1]) + std::abs(myPixels[at + 2] - before[at + 2]);
				if (change > 12)
					(std::abs(x - cx) <= 25 && std::abs(y - cy) <= 25 ? near : far) += 1;
			}
		EXPECT_GT(near, 0);
		EXPECT_EQ(far, 0);
		scene.Clear();
	}
	SetActorRegistry(nullptr);
}

// Forward materials that do not ask for lights of their own are drawn as
// instance batches, with the light slots uploaded last; forward animated
// models are drawn in the same pass with their bones.
TEST_F(FrameTest, ForwardBatchesAndAnimatedModelsDrawInTheForwardPass)
{
	std::shared_ptr<MaterialAsset> forward = AssetManager::Get()->GetAsset<MaterialAsset>("M_Forward_Default");
	ASSERT_TRUE(forward);
	auto glass = std::make_shared<MaterialInstanceAsset>();
	glass->SetParent("MI_BatchedGlass", forward);
	ASSERT_TRUE(glass->GetMaterial().SetParameter("AlbedoTint", CommonUtilities::Vector4<float>{1, 0, 0, 0.5f}));
	ASSERT_TRUE(glass->GetMaterial().SetParameter("ShouldBeLit", 0));

	AddScene();
	AddDirectionalLight({0.0f, 0.0f, 1.0f}, 1.0f);
	const Vector3f batched{-250.0f, 60.0f, -150.0f};
	AddItem(MakeSquareFacingCamera("SM_BatchedGlass", 50.0f), Matrix::CreateTranslation(batched));
	myItems.back()->myModel->SetMaterial(0, glass);

	// A skinned square whose bone moves it 500 to the right.
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	AddFace(vertices, indices, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 50.0f);
	for (MeshVertex& vertex : vertices)
	{
		vertex.jointIds = {0, 0, 0, 0};
		vertex.skinWeights = {1.0f, 0.0f, 0.0f, 0.0f};
	}
	auto skinned = std::make_shared<SkeletonMeshAsset>();
	skinned->SetName("SK_Glass");
	SubMesh subMesh;
	subMesh.vertexCount = uint32_t(vertices.size());
	subMesh.indexCount = uint32_t(indices.size());
	skinned->GetRenderMesh().SetData({subMesh}, std::move(vertices), std::move(indices), {-50, -50, -50, 50, 50, 50}, {0, 0, 0, 87});
	AnimatedRenderItem animated;
	animated.model = std::make_shared<AnimatedModel>();
	animated.model->Init("SkinnedGlass", skinned);
	animated.model->SetMaterial(0, glass);
	animated.world = Matrix::CreateTranslation({-250.0f, 60.0f, -150.0f});
	animated.bones[0] = Matrix::CreateTranslation({500.0f, 0.0f, 0.0f});
	const Vector3f moved{250.0f, 60.0f, -150.0f};

	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitAnimatedModel(&animated); });
	myList.SetAnnotationLog(nullptr);
	ASSERT_TRUE(myQueue.GetLitForwardItems().empty());
	ASSERT_EQ(myQueue.GetForwardBatches().size(), 1u);
	const Pixel square = AtWorld(batched);
	const Pixel bone = AtWorld(moved);
	EXPECT_GT(square.r - square.g, 25) << "the batch sees the directional light of the last light batch";
	EXPECT_GT(bone.r - bone.g, 25) << "the skinned square stands where its bone put it";
	const std::vector<std::string> entries = ForwardAndParticleEntries(log);
	const std::vector<std::string> expected = {"Forward", "Set PSO: MI_BatchedGlass", "Set PSO: MI_BatchedGlass", "end",
		"Particles", "end"};
	EXPECT_EQ(entries, expected);
}

// Particle drawing on a black scene read back linear (no tone mapping, bloom
// or FXAA): the band modes, sheet tiles, posterization and blending.
namespace
{
	class ParticleLookTest : public PostProcessTest
	{
	protected:
		void SetUp() override
		{
			PostProcessTest::SetUp();
			SetTonemapMode(3);
			SetBloom(false);
			SetFXAA(false);
		}

		// Draws one frame of aSystem alone, updated first; the sheet tiles are
		// set after the update, which resets them.
		void DrawSystem(ParticleSystem& aSystem, std::array<uint32_t, 2> aTiles = {1, 1})
		{
			aSystem.Update(0.0f);
			for (const std::shared_ptr<Emitter>& emitter : aSystem.GetEmitters())
			{
				emitter->SheetTiles[0] = aTiles[0];
				emitter->SheetTiles[1] = aTiles[1];
			}
			DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitParticleSystem(&aSystem); });
		}

		void ExpectScene(const Vector3f& aPoint, const std::array<float, 3>& aExpected, float aTolerance, const std::string& aWhat) const
		{
			const std::array<float, 3> scene = SceneAtWorld(aPoint);
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(scene[c], aExpected[c], aTolerance) << aWhat << ", channel " << c << " at (" << aPoint.x << ", " << aPoint.y << ", " << aPoint.z << ")";
		}
	};

	const CommonUtilities::Vector4<float> Green{0.0f, 1.0f, 0.0f, 1.0f};
	constexpr std::array<float, 3> Black = {0.0f, 0.0f, 0.0f};
	constexpr std::array<float, 3> GreenRgb = {0.0f, 1.0f, 0.0f};
}

// A ribbon joins an emitter's particles in birth order into one camera-facing
// band, its first and last particle only steering the ends; the pixels along
// the band take its colour, those beside it and past its ends stay black.
TEST_F(ParticleLookTest, RibbonJoinsTheParticlesIntoOneBand)
{
	std::vector<HandParticle> particles;
	for (float x : {-300.0f, -150.0f, 0.0f, 150.0f, 300.0f})
		particles.push_back({{x, 100.0f, 0.0f}, 40.0f, Green});
	ParticleSystem system;
	system.GetEmitters().push_back(MakeHandEmitter(particles));
	system.GetEmitters()[0]->SetRenderMode(1);
	ASSERT_TRUE(system.GetEmitters()[0]->IsRibbon);
	ASSERT_EQ(system.GetEmitters()[0]->Material->GetMaterial().GetPSO().GeometryShader->GetName(), "Ribbon_GS");
	DrawSystem(system);
	ASSERT_EQ(system.GetVertexCount(), 5u) << "one vertex per particle";

	for (float x : {-140.0f, -75.0f, 0.0f, 75.0f, 140.0f})
		ExpectScene({x, 100.0f, 0.0f}, GreenRgb, 0.05f, "along the band");
	for (const Vector3f& off : {Vector3f{0, 180, 0}, Vector3f{0, 20, 0}, Vector3f{-75, 180, 0}, Vector3f{75, 20, 0}})
		ExpectScene(off, Black, 0.02f, "beside the band");
	for (float x : {-240.0f, 240.0f})
		ExpectScene({x, 100.0f, 0.0f}, Black, 0.02f, "past the steering ends");
}

// Trails draw each particle's recorded path as its own band, from the second
// oldest point to the particle itself; two particles' trails are not joined.
TEST_F(ParticleLookTest, TrailsFollowEachParticlesRecordedPath)
{
	auto emitter = MakeHandEmitter({{{300.0f, 100.0f, 0.0f}, 40.0f, Green}, {{300.0f, 260.0f, 0.0f}, 40.0f, Green}});
	for (Particle& particle : emitter->Particles)
	{
		if (!particle.Alive)
			continue;
		particle.TrailCount = 4;
		for (int k = 0; k < 4; ++k)
			particle.TrailPoints[k] = {-300.0f + 150.0f * float(k), particle.Position.y, 0.0f};
	}
	emitter->SetRenderMode(3);
	ASSERT_EQ(emitter->Material->GetMaterial().GetPSO().GeometryShader->GetName(), "Trail_GS");
	ParticleSystem system;
	system.GetEmitters().push_back(emitter);
	DrawSystem(system);
	ASSERT_EQ(system.GetVertexCount(), 24u) << "three segments of four points per particle";

	for (float y : {100.0f, 260.0f})
	{
		for (float x : {-140.0f, -75.0f, 75.0f, 225.0f, 290.0f})
			ExpectScene({x, y, 0.0f}, GreenRgb, 0.05f, "along a trail");
		ExpectScene({-240.0f, y, 0.0f}, Black, 0.02f, "before the second oldest point");
	}
	// A strip would run a band from the first trail's end to the second's start.
	for (const Vector3f& between : {Vector3f{0, 180, 0}, Vector3f{-150, 200, 0}, Vector3f{150, 140, 0}})
		ExpectScene(between, Black, 0.02f, "between the trails");
}

// A sheet of 2 x 2 tiles (red, green / blue, white) read row by row: each
// frame shows its own tile across the whole particle, past the last it wraps,
// and without tiles the particle shows the whole texture.
TEST_F(ParticleLookTest, SheetTilesPickTheirPartOfTheTexture)
{
	constexpr uint32_t Side = 16;
	DdsTest::DdsHeader header;
	header.myWidth = Side;
	header.myHeight = Side;
	header.myDX10 = true;
	header.myDxgiFormat = 28; // R8G8B8A8_UNORM
	std::vector<uint8_t> dds = DdsTest::MakeDds(header, Side * Side * 4);
	const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
	for (uint32_t y = 0; y < Side; ++y)
		for (uint32_t x = 0; x < Side; ++x)
			std::memcpy(&dds[148 + (y * Side + x) * 4], colors[(y / 8) * 2 + x / 8], 4);
	const std::filesystem::path path = std::filesystem::temp_directory_path() / "korvel_frame_test_T_Sheet.dds";
	{
		std::ofstream file(path, std::ios::binary);
		file.write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size()));
	}
	auto sheet = std::make_shared<TextureAsset>();
	sheet->SetName("T_Sheet");
	const bool loaded = sheet->Load(path);
	std::filesystem::remove(path);
	ASSERT_TRUE(loaded);

	const Vector3f centre{0.0f, 100.0f, 0.0f};
	ParticleSystem system;
	system.GetEmitters().push_back(MakeHandEmitter({{centre, 200.0f, {1, 1, 1, 1}}}));
	system.GetEmitters()[0]->SetTexture(sheet);

	struct Case
	{
		std::array<uint32_t, 2> tiles;
		uint32_t frame;
		std::array<float, 3> upperLeft;   // a quarter in from the particle's upper left corner
		std::array<float, 3> lowerRight;  // and from its lower right one
	};
	const Case cases[] = {
		{{2, 2}, 0, {1, 0, 0}, {1, 0, 0}},
		{{2, 2}, 1, {0, 1, 0}, {0, 1, 0}},
		{{2, 2}, 2, {0, 0, 1}, {0, 0, 1}},
		{{2, 2}, 3, {1, 1, 1}, {1, 1, 1}},
		{{2, 2}, 6, {0, 0, 1}, {0, 0, 1}},
		{{2, 1}, 1, {0, 1, 0}, {1, 1, 1}},
		{{1, 1}, 2, {1, 0, 0}, {1, 1, 1}},
	};
	for (const Case& c : cases)
	{
		system.GetEmitters()[0]->Particles[0].Frame = c.frame;
		DrawSystem(system, c.tiles);
		const std::string what = "tiles " + std::to_string(c.tiles[0]) + " x " + std::to_string(c.tiles[1]) + ", frame " + std::to_string(c.frame);
		ExpectScene(centre + Vector3f{-60.0f, 50.0f, 0.0f}, c.upperLeft, 0.05f, what + ", upper left");
		ExpectScene(centre + Vector3f{60.0f, -50.0f, 0.0f}, c.lowerRight, 0.05f, what + ", lower right");
	}
}

// Posterization quantises colour and alpha into steps per unit, the fade
// ramping each step's edge over that share of a step; off, the colour passes
// unchanged. One opaque-or-faded particle over black: the scene holds
// colour x alpha.
TEST_F(ParticleLookTest, PosterizationQuantisesIntoSteps)
{
	const Vector3f centre{0.0f, 100.0f, 0.0f};
	ParticleSystem system;
	system.GetEmitters().push_back(MakeHandEmitter({{centre, 100.0f, {1, 1, 1, 1}}}));
	struct Case
	{
		bool on;
		float value;
		float alpha;
		int steps;
		float fade;
		float expected;
	};
	const Case cases[] = {
		{false, 0.3f, 1.0f, 2, 0.0f, 0.3f},
		{true, 0.3f, 1.0f, 2, 0.0f, 0.0f},
		{true, 0.3f, 1.0f, 4, 0.0f, 0.25f},
		{true, 0.6f, 1.0f, 4, 0.0f, 0.5f},
		{true, 0.3f, 1.0f, 4, 1.0f, 0.3f},
		{true, 0.45f, 1.0f, 4, 0.5f, 0.4f},
		{true, 1.0f, 0.6f, 4, 0.0f, 0.5f},
		{true, 1.0f, 0.3f, 2, 0.0f, 0.0f},
		{false, 1.0f, 0.6f, 4, 0.0f, 0.6f},
	};
	for (const Case& c : cases)
	{
		Emitter& emitter = *system.GetEmitters()[0];
		emitter.UsePosterization = c.on;
		emitter.PosterizationSteps = c.steps;
		emitter.PosterizationFade = c.fade;
		emitter.Particles[0].Color = {c.value, c.value, c.value, c.alpha};
		DrawSystem(system);
		const std::string what = std::string(c.on ? "on" : "off") + ", value " + std::to_string(c.value) + ", alpha " + std::to_string(c.alpha) +
			", " + std::to_string(c.steps) + " steps, fade " + std::to_string(c.fade);
		ExpectScene(centre, {c.expected, c.expected, c.expected}, 0.01f, what);
	}
}

// Over an opaque grey particle, a red one at half alpha blends to half way in
// alpha mode; in additive mode it adds its colour scaled by its alpha, so a
// transparent one adds nothing.
TEST_F(ParticleLookTest, AdditiveAddsColourScaledByAlpha)
{
	const Vector3f centre{0.0f, 100.0f, 0.0f};
	ParticleSystem system;
	system.GetEmitters().push_back(MakeHandEmitter({{centre, 200.0f, {0.5f, 0.5f, 0.5f, 1.0f}}}));
	system.GetEmitters().push_back(MakeHandEmitter({{centre, 100.0f, {1.0f, 0.0f, 0.0f, 0.5f}}}));
	struct Case
	{
		uint8_t blend;
		float alpha;
		std::array<float, 3> expected;
	};
	const Case cases[] = {
		{0, 0.5f, {0.75f, 0.25f, 0.25f}},
		{1, 0.5f, {1.0f, 0.5f, 0.5f}},
		{1, 1.0f, {1.5f, 0.5f, 0.5f}},
		{1, 0.0f, {0.5f, 0.5f, 0.5f}},
		{0, 0.0f, {0.5f, 0.5f, 0.5f}},
	};
	for (const Case& c : cases)
	{
		Emitter& red = *system.GetEmitters()[1];
		red.SetBlendMode(c.blend);
		red.Particles[0].Color.w = c.alpha;
		DrawSystem(system);
		const std::string what = std::string(c.blend == 1 ? "additive" : "alpha") + ", alpha " + std::to_string(c.alpha);
		ExpectScene(centre, c.expected, 0.01f, what);
		ExpectScene(centre + Vector3f{80.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, 0.01f, what + ", grey alone");
	}
}

// A lit, shadowed level view compared with a stored picture of it: the
// renderer's speed work must leave the picture as it is. A stone floor,
// wooden crates (one of them skinned, its item out of view and its bone
// bringing it in) and a glowing crystal under a shadowed sun, a shadowed and a
// plain point light and a spot light, the sky above the horizon; default
// switches (tone mapping, bloom, FXAA, ambient occlusion). The meshes carry
// their own bounds, so what is left out of the view and the shadow maps is
// decided as in a level. The mean absolute difference of the 8-bit output
// may be at most 1 per channel, and only a few pixels may differ by more
// than a few levels: a lost shadow or crate changes few pixels by much.
//
// To make the reference again (only for a deliberate change of the picture):
//   KORVEL_WRITE_REFERENCE_IMAGES=1 ./RendererTests --gtest_filter='FrameTest.LitLevelViewMatchesTheReference'
// which writes Tests/Korvel/rendering/Renderer/Reference/LitLevelView.ppm
// (binary PPM, 320 x 180 RGB). A failing run writes the picture it drew to
// LitLevelView.actual.ppm in the working folder.
namespace
{
	const std::filesystem::path ReferenceImageFolder = std::filesystem::path(KORVEL_SOURCE_DIR) / "Tests/Korvel/rendering/Renderer/Reference";

	// RGB of RGBA rows as a binary PPM, through a temporary beside the file.
	bool WritePpm(const std::filesystem::path& aPath, const std::vector<uint8_t>& aRgba, int aWidth, int aHeight)
	{
		const std::filesystem::path temporary = aPath.string() + ".tmp";
		{
			std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
			file << "P6\n" << aWidth << " " << aHeight << "\n255\n";
			for (size_t i = 0; i < size_t(aWidth) * size_t(aHeight); ++i)
				file.write(reinterpret_cast<const char*>(&aRgba.at(i * 4)), 3);
			if (!file.good())
				return false;
		}
		std::error_code error;
		std::filesystem::rename(temporary, aPath, error);
		return !error;
	}

	// The RGB bytes of a binary PPM of aWidth x aHeight; empty when the file is not one.
	std::vector<uint8_t> ReadPpm(const std::filesystem::path& aPath, int aWidth, int aHeight)
	{
		std::ifstream file(aPath, std::ios::binary);
		std::string magic;
		int width = 0, height = 0, maximum = 0;
		file >> magic >> width >> height >> maximum;
		file.get();
		if (!file || magic != "P6" || width != aWidth || height != aHeight || maximum != 255)
			return {};
		std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
		file.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
		return file.gcount() == std::streamsize(rgb.size()) ? rgb : std::vector<uint8_t>{};
	}
}

TEST_F(FrameTest, LitLevelViewMatchesTheReference)
{
	AssetManager& assets = *AssetManager::Get();
	const std::shared_ptr<MaterialAsset> stone = assets.GetAsset<MaterialAsset>("M_StoneFloor");
	const std::shared_ptr<MaterialAsset> wood = assets.GetAsset<MaterialAsset>("M_Wood");
	const std::shared_ptr<MaterialAsset> crystal = assets.GetAsset<MaterialAsset>("M_Crystal");
	ASSERT_TRUE(stone && wood && crystal);

	// A floor 2000 across and crates standing on it (a cube of side 100 with
	// its foot at the origin, scaled).
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	AddFace(vertices, indices, {0, -1000, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1000.0f);
	AddItem(MakeBoundedMeshAsset("SM_LevelFloor", vertices, indices), Matrix());
	myItems.back()->myModel->SetMaterial(0, stone);
	vertices.clear();
	indices.clear();
	AddCube(vertices, indices, {0, 50, 0}, 50.0f);
	const std::shared_ptr<MeshAsset> crate = MakeBoundedMeshAsset("SM_LevelCrate", vertices, indices);
	struct Box
	{
		Vector3f position, scale;
		const std::shared_ptr<MaterialAsset>& material;
	};
	const Box boxes[] = {
		{{-300, 0, 100}, {1, 1, 1}, wood},
		{{-180, 0, 180}, {0.7f, 1.6f, 0.7f}, wood},
		{{200, 0, 0}, {1.4f, 0.8f, 1.4f}, wood},
		{{60, 0, 420}, {1, 2.2f, 1}, wood},
		{{-40, 0, -150}, {0.4f, 0.4f, 0.4f}, crystal},
	};
	for (const Box& box : boxes)
	{
		const Matrix place(box.scale.x, 0, 0, 0, 0, box.scale.y, 0, 0, 0, 0, box.scale.z, 0, box.position.x, box.position.y, box.position.z, 1);
		AddItem(crate, place);
		myItems.back()->myModel->SetMaterial(0, box.material);
	}
	// A skinned crate placed by its bone at (330, 0, -260), its item out of
	// view behind the camera.
	AnimatedRenderItem skinned;
	skinned.model = std::make_shared<AnimatedModel>();
	skinned.model->Init("LevelSkinnedCrate", MakeSkinnedMeshAsset("SK_LevelCrate", vertices, indices));
	skinned.model->SetMaterial(0, wood);
	skinned.world = Matrix::CreateTranslation({-2000, 0, -6000});
	skinned.bones[0] = Matrix(0.8f, 0, 0, 0, 0, 1.3f, 0, 0, 0, 0, 0.8f, 0, 330 + 2000, 0, -260 + 6000, 1);
	// A low, strong sun: long shadows reaching towards the camera.
	AddShadowedDirectionalLight({0.5f, -0.5f, -0.7f}, 2.0f);
	AddPlacedPointLight({-150.0f, 120.0f, 0.0f}, 600.0f, 60000.0f, true);
	AddPointLight({-350.0f, 60.0f, -300.0f}, 450.0f, 50000.0f);
	AddDownwardSpotLight({150.0f, 300.0f, -300.0f}, 600.0f, 150000.0f, false);

	// A camera low over the floor's near edge: the sky fills the upper part.
	const Vector3f position{0.0f, 300.0f, -750.0f};
	const Vector3f forward = (Vector3f{0.0f, 40.0f, 200.0f} - position).GetNormalized();
	const Vector3f right{1.0f, 0.0f, 0.0f};
	const Vector3f up = forward.Cross(right);
	myCamera.SetTransform(Matrix(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, position.x, position.y,
		position.z, 1));

	// Bloom mixes in the last frame's: the second of two equal frames depends
	// on nothing drawn before.
	const auto submit = [&](RenderQueue& aQueue) { aQueue.SubmitAnimatedModel(&skinned); };
	DrawFrame(submit);
	DrawFrame(submit);
	ASSERT_EQ(myPixels.size(), size_t(Width) * Height * 4);

	const std::filesystem::path reference = ReferenceImageFolder / "LitLevelView.ppm";
	if (const char* write = std::getenv("KORVEL_WRITE_REFERENCE_IMAGES"); write != nullptr && std::string(write) == "1")
	{
		std::filesystem::create_directories(ReferenceImageFolder);
		ASSERT_TRUE(WritePpm(reference, myPixels, Width, Height)) << "cannot write " << reference;
		GTEST_SKIP() << "wrote " << reference;
	}
	const std::vector<uint8_t> expected = ReadPpm(reference, Width, Height);
	ASSERT_FALSE(expected.empty()) << reference << " is missing or not a " << Width << " x " << Height << " binary PPM";

	// A pixel "differs" when a channel is off by more than FewLevels.
	constexpr int FewLevels = 8;
	constexpr size_t MostDiffering = Width * Height / 500;
	double sum[3] = {};
	int largest = 0;
	size_t differing = 0;
	for (size_t i = 0; i < size_t(Width) * Height; ++i)
	{
		int pixelLargest = 0;
		for (size_t c = 0; c < 3; ++c)
		{
			const int difference = std::abs(int(myPixels[i * 4 + c]) - int(expected[i * 3 + c]));
			sum[c] += difference;
			pixelLargest = std::max(pixelLargest, difference);
		}
		largest = std::max(largest, pixelLargest);
		differing += pixelLargest > FewLevels;
	}
	bool same = differing <= MostDiffering;
	EXPECT_LE(differing, MostDiffering) << "pixels off by more than " << FewLevels << " levels (largest difference " << largest << ")";
	for (size_t c = 0; c < 3; ++c)
	{
		const double mean = sum[c] / double(Width * Height);
		EXPECT_LE(mean, 1.0) << "channel " << c << ": mean absolute difference " << mean << " (largest of any channel " << largest << ")";
		same = same && mean <= 1.0;
	}
	if (!same)
		WritePpm("LitLevelView.actual.ppm", myPixels, Width, Height);
}
