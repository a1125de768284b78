// Shadows of the directional light's cascades, point lights' cube maps and
// spot lights' maps: what they darken, which cascade casts, the block
// minima, and when and where a map is drawn again.
#include "FrameTestFixture.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/rendering/Renderer.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace KorvelTest;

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
// frame that draws it whole makes them under its casters' footprints. The
// lighting leaves its filter out where they say a point is lit. The lit
// scene is the same bit for bit as without them, the cube's shadow
// included, before and after the cube moves.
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
	AddItem(MakeCubeAsset("SM_FarCube", 50.0f), Matrix::CreateTranslation({0, 50, 4000}));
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
	const std::shared_ptr<MeshAsset> small = MakeCubeAsset("SM_SmallCube", 25.0f, 44.0f);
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

// A caster's material loaded again in place (here onto a vertex shader that
// moves the cube 200 along x) draws every shadow map again although its
// light, item and camera stayed: the lit scene is the one that drawing the
// maps afresh gives, the shadows gone with the cube.
TEST_F(FrameTest, ReloadedCasterMaterialsRedrawTheShadowMaps)
{
	AssetFolder folder("korvel-shadow-reload");
	folder.Write("ShiftedAlongX_VS.hlsl", R"(#include "MeshVertexShader.hlsli"
MeshPixelInput main(MeshVertexInput aInput)
{
	aInput.Position.x += 200.0f;
	return TransformMeshVertex(aInput);
}
)");
	const auto writeMaterial = [&](const std::string& aVertexShader) {
		folder.Write("M_ReloadedCaster.json", R"({"Name": "M_ReloadedCaster", "PSO": {"Domain": "Deferred", "VertexShader": ")" + aVertexShader +
												  R"(", "PixelShader": "Deferred_Default_PS"}})");
	};
	writeMaterial("Default_VS");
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
	ASSERT_TRUE(AssetManager::Get()->GetRegistry().Reload("M_ReloadedCaster"));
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
