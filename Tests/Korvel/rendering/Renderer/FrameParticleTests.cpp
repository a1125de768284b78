// Particles: drawn after the lighting and behind geometry, each emitter's
// own range, a placed component gathered by the scene layer, and how they
// look (bands, trails, sheet tiles, posterization, blending).
#include "FrameTestFixture.h"
#include "../Textures/DdsFileBuilder.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/layers/SceneLayer.h>
#include <Korvel/particles/ParticleSystem.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/rendering/Material.h>
#include <Korvel/rendering/Renderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace KorvelTest;

namespace
{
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
