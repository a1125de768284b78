// The post-processing chain, probed on frames whose lit scene the test
// sets: tone mapping, anti-aliasing, bloom, the debug views, the passes the
// switches choose and the transition.
#include "FrameTestFixture.h"

#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/TextMesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace KorvelTest;

namespace
{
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
	AddItem(MakeCubeAsset("SM_TurnedCube", 100.0f), Matrix::CreateRotationAroundY(0.5f) * Matrix::CreateTranslation({0, 100, 0}));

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
	auto cube = MakeCubeAsset("SM_SmallCube", 25.0f);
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
		{
			EXPECT_EQ(renderer.GetDebugText()->GetText(), c.name);
		}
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

// The recorded passes follow the switches: bloom, tone mapping and
// anti-aliasing come and go, and a debug view ends the frame after its
// output (no overlays), running the lights only for the shadow view.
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
		{
			EXPECT_NEAR(corner.Sum(), idleCorner.Sum(), 1) << c.what;
		}
		else if (c.fade >= 1.0f)
		{
			EXPECT_GT(std::abs(corner.Sum() - idleCorner.Sum()), 30) << c.what;
		}
		EXPECT_NEAR(centre.Sum(), c.fade < 1.0f ? idleCentre.Sum() / 4 : idleCentre.Sum(), 6) << c.what;
	}
}
