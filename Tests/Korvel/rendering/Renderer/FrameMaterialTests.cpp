// What the G-buffer and forward passes draw: skinned models, the order of
// the passes, emissive materials, forward materials with their lights and
// the lit-scene copy, material parameters, the sky, and materials and
// sprites following a reload of their shaders.
#include "FrameTestFixture.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Material.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/Sprite.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

using namespace KorvelTest;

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

	// A forward material (file and name aName) of Default_VS and aPixelShader.
	std::string ForwardMaterialFile(const std::string& aName, const std::string& aPixelShader)
	{
		return "{\"Name\": \"" + aName + "\", \"PSO\": {\"Domain\": \"Forward\", \"VertexShader\": \"Default_VS\", \"PixelShader\": \""
			+ aPixelShader + "\"}}";
	}

	bool IsColour(const Pixel& aPixel, const Pixel& aExpected)
	{
		return std::abs(aPixel.r - aExpected.r) <= 40 && std::abs(aPixel.g - aExpected.g) <= 40 && std::abs(aPixel.b - aExpected.b) <= 40;
	}

	std::string Show(const Pixel& aPixel)
	{
		return "(" + std::to_string(aPixel.r) + ", " + std::to_string(aPixel.g) + ", " + std::to_string(aPixel.b) + ")";
	}

	// Frames whose shaders are written and reloaded by the test.
	class ShaderReloadTest : public FrameTest
	{
	protected:
		static inline const Vector3f Left{-250.0f, 60.0f, -150.0f};
		static inline const Vector3f Right{250.0f, 60.0f, -150.0f};

		// The linear scene with two squares facing the camera: at Left drawn
		// with aMaterial, at Right with aInstance.
		void AddSquares(const std::string& aPrefix, std::shared_ptr<MaterialAsset> aMaterial, std::shared_ptr<MaterialAsset> aInstance)
		{
			ShowLinearScene();
			AddScene();
			AddItem(MakeSquareFacingCamera(("SM_" + aPrefix + "Asset").c_str(), 50.0f), Matrix::CreateTranslation(Left));
			myItems.back()->myModel->SetMaterial(0, std::move(aMaterial));
			AddItem(MakeSquareFacingCamera(("SM_" + aPrefix + "Instance").c_str(), 50.0f), Matrix::CreateTranslation(Right));
			myItems.back()->myModel->SetMaterial(0, std::move(aInstance));
		}
	};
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
		{
			EXPECT_EQ(*(lights + 3), "end");
		}
		const auto gbuffer = std::find(log.begin(), log.end(), "G-buffer");
		EXPECT_EQ(*(gbuffer + 1), "Set PSO: DefaultDeferredMaterial") << "the instanced runs draw with the default material";
	}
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
	AssetFolder folder("korvel-scene-copy");
	folder.Write("SeeThrough_PS.hlsl", R"(#include "MeshInput.hlsli"
Texture2D SceneCopy : register(t11);
float4 main(MeshPixelInput aInput) : SV_Target
{
	return SceneCopy.Load(int3(aInput.Position.xy, 0));
}
)");
	folder.Write("M_SeeThrough.json", R"({"Name": "M_SeeThrough",
		"PSO": {"Domain": "Forward", "VertexShader": "Default_VS", "PixelShader": "SeeThrough_PS"}})");
	const std::shared_ptr<MaterialAsset> seeThrough = AssetManager::Get()->GetAsset<MaterialAsset>("M_SeeThrough");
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
	AssetFolder folder("korvel-packing");
	folder.Write("Packed_PS.hlsl", R"(#include "MeshInput.hlsli"
cbuffer MaterialBuffer : register(b3)
{
	float2 A = float2(0.0f, 0.0f);
	float3 B = float3(0.0f, 0.0f, 1.0f);
};
float4 main(MeshPixelInput aInput) : SV_Target
{
	return float4(B + float3(A, 0.0f), 1.0f);
}
)");
	folder.Write("M_Packed.json", R"({"Name": "M_Packed",
		"PSO": {"Domain": "Forward", "VertexShader": "Default_VS", "PixelShader": "Packed_PS"}})");
	const std::shared_ptr<MaterialAsset> packed = AssetManager::Get()->GetAsset<MaterialAsset>("M_Packed");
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
		{
			ASSERT_TRUE(instance->GetMaterial().SetParameter("B", Vector3f{0.0f, 1.0f, 0.0f}));
		}
		DrawFrame();
		const Pixel pixel = AtWorld(centre);
		EXPECT_NEAR(pixel.r, c.expected.r, 40) << c.what;
		EXPECT_NEAR(pixel.g, c.expected.g, 40) << c.what;
		EXPECT_NEAR(pixel.b, c.expected.b, 40) << c.what;
	}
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
	AnimatedRenderItem animated;
	animated.model = std::make_shared<AnimatedModel>();
	animated.model->Init("SkinnedGlass", MakeSkinnedMeshAsset("SK_Glass", std::move(vertices), indices));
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

// A shader saved again and reloaded through the registry reaches what was
// built from it before: a material on a model, an instance copied from it
// and a sprite's instance of a sprite material draw the new code, and the
// old once the file is put back and reloaded.
TEST_F(ShaderReloadTest, MaterialsAndSpritesFollowAReloadOfTheirShaders)
{
	AssetFolder folder("korvel-shader-holders");
	const auto writeShaders = [&](const std::string& aColour) {
		folder.Write("Holder_PS.hlsl", "#include \"MeshInput.hlsli\"\nfloat4 main(MeshPixelInput aInput) : SV_Target\n{\n\treturn float4("
			+ aColour + ", 1.0f);\n}\n");
		// The sprite stages' input, as "SpriteInput.hlsli" beside the engine's sprite shaders declares it.
		folder.Write("HolderSprite_PS.hlsl", "struct SpritePixelInput\n{\n\tfloat4 Position : SV_Position;\n\tfloat2 UV : TEXCOORD0;\n};\n"
			"float4 main(SpritePixelInput aInput) : SV_Target\n{\n\treturn float4(" + aColour + ", 1.0f);\n}\n");
	};
	writeShaders("1.0f, 0.0f, 0.0f");
	folder.Write("M_Holder.json", ForwardMaterialFile("M_Holder", "Holder_PS"));
	folder.Write("M_HolderSprite.json", R"({"Name": "M_HolderSprite", "PSO": {"Domain": "Sprite", "PrimitiveTopology": "PointList",
		"BlendMode": "Alpha", "RasterizerState": "FillSolidCullNone", "DepthStencilState": "Disabled",
		"VertexShader": "Sprite_VS", "GeometryShader": "Sprite_GS", "PixelShader": "HolderSprite_PS"}})");
	const std::shared_ptr<MaterialAsset> material = AssetManager::Get()->GetAsset<MaterialAsset>("M_Holder");
	const std::shared_ptr<MaterialAsset> spriteMaterial = AssetManager::Get()->GetAsset<MaterialAsset>("M_HolderSprite");
	ASSERT_TRUE(material);
	ASSERT_TRUE(spriteMaterial);
	auto instance = std::make_shared<MaterialInstanceAsset>();
	instance->SetParent("MI_Holder", material);
	Sprite sprite;
	sprite.myMaterial = std::make_shared<MaterialInstanceAsset>();
	sprite.myMaterial->SetParent("MI_HolderSprite", spriteMaterial);
	sprite.myPosition = {0.85f, 0.85f};
	sprite.mySize = {0.1f, 0.1f};

	AddSquares("Holder", material, instance);

	struct Case
	{
		const char* what;
		const char* colour; // null: as first compiled
		Pixel expected;
	};
	const Case cases[] = {
		{"as first compiled", nullptr, {255, 0, 0}},
		{"saved green", "0.0f, 1.0f, 0.0f", {0, 255, 0}},
		{"put back", "1.0f, 0.0f, 0.0f", {255, 0, 0}},
	};
	for (const Case& c : cases)
	{
		if (c.colour != nullptr)
		{
			writeShaders(c.colour);
			ASSERT_TRUE(AssetManager::Get()->GetRegistry().Reload("Holder_PS")) << c.what;
			ASSERT_TRUE(AssetManager::Get()->GetRegistry().Reload("HolderSprite_PS")) << c.what;
		}
		DrawFrame([&](RenderQueue& aQueue) { aQueue.SubmitSprite(&sprite); });
		const std::pair<const char*, Pixel> holders[] = {
			{"the material asset", AtWorld(Left)},
			{"its instance", AtWorld(Right)},
			{"the sprite", AtScreen(0.85f, 0.85f)},
		};
		for (const auto& [holder, pixel] : holders)
			EXPECT_TRUE(IsColour(pixel, c.expected)) << c.what << ": " << holder << " shows " << Show(pixel);
	}
}

// A reload that lays the "MaterialBuffer" out anew keeps the values set by
// name where the parameter moved and gives new parameters their declared
// defaults; a reload whose pipeline cannot be built keeps the last one, said
// once per material, not once per frame.
TEST_F(ShaderReloadTest, AShaderReloadCarriesParameterValuesByName)
{
	AssetFolder folder("korvel-shader-layout");
	const auto writeShader = [&](const std::string& aBuffer, const std::string& aResult) {
		folder.Write("Carry_PS.hlsl", "#include \"MeshInput.hlsli\"\ncbuffer MaterialBuffer : register(b3)\n{\n" + aBuffer
			+ "};\nfloat4 main(MeshPixelInput aInput) : SV_Target\n{\n\treturn " + aResult + ";\n}\n");
	};
	const std::string colourOnly = "\tfloat4 Colour = float4(1.0f, 0.0f, 0.0f, 1.0f);\n";
	writeShader(colourOnly, "Colour");
	folder.Write("M_Carry.json", ForwardMaterialFile("M_Carry", "Carry_PS"));
	const std::shared_ptr<MaterialAsset> material = AssetManager::Get()->GetAsset<MaterialAsset>("M_Carry");
	ASSERT_TRUE(material);
	auto instance = std::make_shared<MaterialInstanceAsset>();
	instance->SetParent("MI_Carry", material);
	ASSERT_TRUE(instance->GetMaterial().SetParameter("Colour", CommonUtilities::Vector4<float>{0.0f, 1.0f, 0.0f, 1.0f}));

	AddSquares("Carry", material, instance);

	struct Case
	{
		const char* what;
		std::string buffer; // empty: as first compiled
		std::string result;
		Pixel asset;
		Pixel instance;
		size_t refusals; // lines saying a material keeps its pipeline
	};
	const Case cases[] = {
		{"as first compiled", "", "", {255, 0, 0}, {0, 255, 0}, 0},
		// Colour moves to offset 16; Scale starts at its default.
		{"a parameter put before it", "\tfloat4 Scale = float4(0.5f, 0.5f, 0.5f, 1.0f);\n" + colourOnly, "Colour * Scale",
			{128, 0, 0}, {0, 128, 0}, 0},
		// 144 bytes do not fit the material block.
		{"a buffer too large", "\tfloat4 Big[8];\n" + colourOnly, "Colour + Big[0]", {128, 0, 0}, {0, 128, 0}, 2},
		{"put back", colourOnly, "Colour", {255, 0, 0}, {0, 255, 0}, 0},
	};
	for (const Case& c : cases)
	{
		if (!c.buffer.empty())
		{
			writeShader(c.buffer, c.result);
			ASSERT_TRUE(AssetManager::Get()->GetRegistry().Reload("Carry_PS")) << c.what;
		}
		testing::internal::CaptureStdout();
		for (int frame = 0; frame < 2; ++frame)
			DrawFrame();
		const std::string output = testing::internal::GetCapturedStdout();
		size_t refusals = 0;
		for (size_t at = output.find("keeps the one it had"); at != std::string::npos; at = output.find("keeps the one it had", at + 1))
			++refusals;
		EXPECT_EQ(refusals, c.refusals) << c.what << ":\n" << output;
		const Pixel asset = AtWorld(Left);
		const Pixel copied = AtWorld(Right);
		EXPECT_TRUE(IsColour(asset, c.asset)) << c.what << ": the material asset shows " << Show(asset);
		EXPECT_TRUE(IsColour(copied, c.instance)) << c.what << ": the instance shows " << Show(copied);
	}
}

// An instance copied from a material whose shader was reloaded but which has
// not been drawn since (a level load, an emitter making its instance) is
// built from the new code: it takes the parent's values and textures by
// name, not the parent's block and slots as the old code laid them out.
TEST_F(ShaderReloadTest, AnInstanceOfAMaterialStillBehindItsShaderTakesItsValuesByName)
{
	AssetFolder folder("korvel-shader-behind");
	// The textures are read, times zero, so that reflection keeps their slots.
	const auto writeShader = [&](const std::string& aDeclarations, const std::string& aResult) {
		folder.Write("Behind_PS.hlsl", "#include \"MeshInput.hlsli\"\n" + aDeclarations
			+ "float4 main(MeshPixelInput aInput) : SV_Target\n{\n\treturn " + aResult
			+ " + Pattern.Load(int3(0, 0, 0)) * Colour.a * 0.0f;\n}\n");
	};
	writeShader("cbuffer MaterialBuffer : register(b3)\n{\n\tfloat4 Colour = float4(1.0f, 0.0f, 0.0f, 1.0f);\n};\n"
		"Texture2D Pattern : register(t0);\n", "Colour");
	folder.Write("M_Behind.json", ForwardMaterialFile("M_Behind", "Behind_PS"));
	const std::shared_ptr<MaterialAsset> material = AssetManager::Get()->GetAsset<MaterialAsset>("M_Behind");
	ASSERT_TRUE(material);
	const CommonUtilities::Vector4<float> green{0.0f, 1.0f, 0.0f, 1.0f};
	ASSERT_TRUE(material->GetMaterial().SetParameter("Colour", green));
	const std::shared_ptr<TextureAsset> pattern = AssetManager::Get()->GetDefaultAlbedoTexture();
	ASSERT_TRUE(material->GetMaterial().SetTexture("Pattern", pattern));

	// Scale comes before Colour, and another texture takes Pattern's register.
	writeShader("cbuffer MaterialBuffer : register(b3)\n{\n\tfloat4 Scale = float4(0.5f, 0.5f, 0.5f, 1.0f);\n"
		"\tfloat4 Colour = float4(1.0f, 0.0f, 0.0f, 1.0f);\n};\nTexture2D Other : register(t0);\nTexture2D Pattern : register(t1);\n",
		"Colour + Other.Load(int3(0, 0, 0)) * Scale.a * 0.0f");
	ASSERT_TRUE(AssetManager::Get()->GetRegistry().Reload("Behind_PS"));
	ASSERT_TRUE(material->GetMaterial().IsBehindItsShaders()) << "not drawn since the reload";

	auto instance = std::make_shared<MaterialInstanceAsset>();
	instance->SetParent("MI_Behind", material);
	const Material& copy = instance->GetMaterial();
	CommonUtilities::Vector4<float> colour;
	ASSERT_TRUE(copy.GetParameterValue("Colour", colour));
	EXPECT_EQ(colour.x, green.x);
	EXPECT_EQ(colour.y, green.y);
	EXPECT_EQ(colour.z, green.z);
	CommonUtilities::Vector4<float> scale;
	ASSERT_TRUE(copy.GetParameterValue("Scale", scale));
	EXPECT_EQ(scale.x, 0.5f) << "a new parameter starts at its declared default";
	EXPECT_EQ(copy.GetTexture("Pattern"), pattern);
	EXPECT_EQ(copy.GetTexture("Other"), nullptr);

	AddSquares("Behind", material, instance);
	DrawFrame();
	const Pixel asset = AtWorld(Left);
	const Pixel copied = AtWorld(Right);
	EXPECT_TRUE(IsColour(asset, {0, 255, 0})) << "the material asset shows " << Show(asset);
	EXPECT_TRUE(IsColour(copied, {0, 255, 0})) << "the instance shows " << Show(copied);
}
