// The deferred lights: lit faces and falloff, batches of eight, the point
// lights of the merged first pass, and a flat environment's one lookup.
#include "FrameTestFixture.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace KorvelTest;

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
