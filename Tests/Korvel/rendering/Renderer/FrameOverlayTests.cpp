// Sprites, texts and videos over the scene, and overlay frames (splash,
// menus, loading screens) drawn alone and kept while their inputs stay.
#include "FrameTestFixture.h"
#include "../Textures/DdsFileBuilder.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Font.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/Sprite.h>
#include <Korvel/rendering/TextMesh.h>
#include <Korvel/video/Video.h>

#include <gtest/gtest.h>

using namespace KorvelTest;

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
