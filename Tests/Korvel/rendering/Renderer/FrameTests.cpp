// Whole frames on Mesa offscreen at 320 x 180: a scene built in the test
// (a floor, a cube, a directional and a point light, two sprites, a text,
// a video), recorded, executed and read back. Pixels are probed with
// tolerances; no stored pictures.
#include "../Support/RendererStartup.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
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
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

	std::shared_ptr<MeshAsset> MakeMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices)
	{
		auto asset = std::make_shared<MeshAsset>();
		asset->SetName(aName);
		SubMesh subMesh;
		subMesh.vertexCount = uint32_t(aVertices.size());
		subMesh.indexCount = uint32_t(aIndices.size());
		std::vector<MeshVertex> vertices = aVertices;
		std::vector<uint32_t> indices = aIndices;
		asset->GetRenderMesh().SetData({subMesh}, std::move(vertices), std::move(indices), {-1000, -1000, -1000, 1000, 1000, 1000}, {0, 0, 0, 1800});
		return asset;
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

		// The floor (2000 across at y = 0) and a cube of side 100 resting on
		// it, with empty material slots: the default deferred material.
		void AddScene()
		{
			std::vector<MeshVertex> vertices;
			std::vector<uint32_t> indices;
			AddFace(vertices, indices, {0, -1000, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1000.0f);
			AddItem(MakeMeshAsset("SM_Floor", vertices, indices), Matrix());
			vertices.clear();
			indices.clear();
			for (const auto& face : CubeFaces)
				AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, 50.0f);
			AddItem(MakeMeshAsset("SM_Cube", vertices, indices), Matrix::CreateTranslation({0, 50, 0}));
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
	// on the other side, and brighter than halfway out to its range.
	const Pixel under = AtWorld({-250.0f, 0.0f, -100.0f});
	const Pixel halfway = AtWorld({-50.0f, 0.0f, -100.0f});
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

// A skinned cube whose one bone moves it 300 to the right: drawn where the
// bone puts it, lit like the static cube.
TEST_F(FrameTest, SkinnedModelsDrawWithTheirBones)
{
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	for (const auto& face : CubeFaces)
		AddFace(vertices, indices, {0, 0, 0}, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, 50.0f);
	for (MeshVertex& vertex : vertices)
	{
		vertex.jointIds = {0, 0, 0, 0};
		vertex.skinWeights = {1.0f, 0.0f, 0.0f, 0.0f};
	}
	auto skeletonMesh = std::make_shared<SkeletonMeshAsset>();
	skeletonMesh->SetName("SK_Cube");
	SubMesh subMesh;
	subMesh.vertexCount = uint32_t(vertices.size());
	subMesh.indexCount = uint32_t(indices.size());
	skeletonMesh->GetRenderMesh().SetData({subMesh}, std::move(vertices), std::move(indices), {-50, -50, -50, 50, 50, 50}, {0, 0, 0, 87});
	AnimatedRenderItem item;
	item.model = std::make_shared<AnimatedModel>();
	item.model->Init("Skinned", skeletonMesh);
	item.world = Matrix::CreateTranslation({0, 50, 0});
	item.bones[0] = Matrix::CreateTranslation({300, 0, 0});
	item.actor = 7;

	ShowLinearScene();
	AddScene();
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
}

TEST_F(FrameTest, PassesAreRecordedInOrder)
{
	AddScene();
	AddDirectionalLight({0.0f, -1.0f, 0.0f}, 0.5f);
	std::vector<std::string> log;
	myList.SetAnnotationLog(&log);
	DrawFrame();
	myList.SetAnnotationLog(nullptr);

	const std::vector<std::string> regions = TopRegions(log);
	const std::vector<std::string> expected = {"Shadows", "Render light volumes", "Sky", "G-buffer", "SSAO", "Deferred lights", "Effects", "Forward",
		"Particles", "Post-processing", "Overlays"};
	EXPECT_EQ(regions, expected);

	// Within the lighting: the ambient pass, then the batch's directional pass.
	const auto lights = std::find(log.begin(), log.end(), "Deferred lights");
	ASSERT_NE(lights, log.end());
	EXPECT_EQ(*(lights + 1), "Set PSO: DeferredAmbientLightPSO");
	EXPECT_EQ(*(lights + 2), "Set PSO: DeferredDirectionalLightPSO");
	EXPECT_EQ(*(lights + 3), "end");
	const auto gbuffer = std::find(log.begin(), log.end(), "G-buffer");
	EXPECT_EQ(*(gbuffer + 1), "Set PSO: DefaultDeferredMaterial") << "the instanced runs draw with the default material";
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
