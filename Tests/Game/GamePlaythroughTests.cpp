// The game played as a player would, headless on Mesa: the application the
// game's main starts, at 320 x 180 with a fixed frame step, from the splash
// screen through the main menu into each of the three levels. Input goes in
// as SDL events; each frame runs through the application's own loop and the
// back buffer is read back on the render thread after a frame is presented.
// One application serves every case (one per process): the cases follow the
// game's flow in their order, each going on from where the one before left
// the game, and end it with the main menu's quit button.
#include "Game/GameLayer.h"
#include "Game/GameStart.h"
#include "Game/PlayerController.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/core/Application.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/Texture.h>
#include <Korvel/ui/TextComponent.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>
#include <Korvel/ui/UISpriteComponent.h>
#include <Korvel/ui/UITextComponent.h>

#include <Platform/Graphics/Context.h>
#include <Platform/Graphics/Device.h>
#include <Platform/Graphics/GLExecutor.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
	using Vec = CommonUtilities::Vector3<float>;
	constexpr float theStep = 1.0f / 60.0f;

	struct Pixel
	{
		int r = 0, g = 0, b = 0;
		int Sum() const { return r + g + b; }
	};

	// A picture of one presented frame.
	struct Picture
	{
		int width = 0;
		int height = 0;
		std::vector<uint8_t> bytes;

		// Normalised screen coordinates, origin at the bottom left.
		Pixel At(float aX, float aY) const
		{
			const int x = std::clamp(int(aX * float(width)), 0, width - 1);
			const int y = std::clamp(int((1.0f - aY) * float(height)), 0, height - 1);
			const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
			return { bytes[at], bytes[at + 1], bytes[at + 2] };
		}

		// The pixel a world point lands on through aCamera.
		Pixel At(const Korvel::Camera& aCamera, const Vec& aPoint) const
		{
			const CommonUtilities::Vector4<float> clip =
				CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * aCamera.GetTransform().GetFastInverse() * aCamera.GetProjection();
			return At((clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f);
		}
	};

	// Reads the back buffer of a chosen frame on the render thread, right
	// after that frame was presented, while the thread still holds its slot.
	class FrameGrabber
	{
	public:
		void OnExecuted()
		{
			const int frame = ++myExecuted;
			if (frame != myWanted.load())
				return;
			Picture picture;
			Korvel::Renderer* renderer = Korvel::Renderer::Get();
			Gfx::Device* device = renderer->GetDevice();
			Korvel::Texture* target = renderer->GetTarget("BackBuffer");
			if (device != nullptr && target != nullptr && device->MakeCurrent())
			{
				const auto [width, height] = renderer->GetBackBufferSize();
				picture.width = int(width);
				picture.height = int(height);
				if (!device->GetImmediateContext().GetExecutor()->ReadTexture(*target->myTexture, 0, picture.bytes))
					picture.bytes.clear();
				device->ReleaseCurrent();
			}
			std::lock_guard lock(myMutex);
			myPicture = std::move(picture);
			myDone = true;
			myCondition.notify_all();
		}

		// Asks for frame aFrame (counted from the first frame run).
		void Want(int aFrame)
		{
			std::lock_guard lock(myMutex);
			myDone = false;
			myWanted = aFrame;
		}

		bool IsDone()
		{
			std::lock_guard lock(myMutex);
			return myDone;
		}

		Picture Take()
		{
			std::unique_lock lock(myMutex);
			myCondition.wait(lock, [this] { return myDone; });
			return std::move(myPicture);
		}

	private:
		std::atomic<int> myExecuted{ 0 };
		std::atomic<int> myWanted{ -1 };
		std::mutex myMutex;
		std::condition_variable myCondition;
		Picture myPicture;
		bool myDone = false;
	};

	class Playthrough : public testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			Capture();
			theApplication = new Korvel::Application();
			if (theApplication->GetStartupError().empty())
			{
				theApplication->SetFixedDeltaTime(theStep);
				theApplication->SetFrameExecutedCallback([](int32_t) { theGrabber.OnExecuted(); });
				Korvel::AssetManager::Get();
				StartGame(*theApplication);
				theStarted = true;
			}
			Release();
		}

		static void TearDownTestSuite()
		{
			delete theApplication;
			theApplication = nullptr;
		}

		void SetUp() override
		{
			ASSERT_NE(theApplication, nullptr);
			ASSERT_EQ(theApplication->GetStartupError(), "");
			ASSERT_TRUE(theStarted);
			ASSERT_FALSE(theEnded) << "the game ended before this step";
		}

		// What the game prints on stdout while frames run (loader threads
		// included) is kept; assertions print outside those stretches.
		static void Capture() { testing::internal::CaptureStdout(); }
		static void Release()
		{
			std::istringstream text(testing::internal::GetCapturedStdout());
			for (std::string line; std::getline(text, line);)
				theLog.push_back(line);
		}

		// Every line the game printed since the last call.
		static std::vector<std::string> TakeLog() { return std::exchange(theLog, {}); }

		static Korvel::LayerStack& Stack() { return theApplication->GetLayerStack(); }

		static bool RunFrame()
		{
			if (theEnded || !theApplication->RunFrame())
			{
				theEnded = true;
				return false;
			}
			++theFrames;
			return true;
		}

		static void Frames(int aCount)
		{
			Capture();
			for (int i = 0; i < aCount && RunFrame(); ++i)
			{
			}
			Release();
		}

		// Runs frames until aDone holds, at most aLimit; whether it held.
		// aPause lets a loader thread work between frames rather than
		// compete with them.
		static bool FramesUntil(const std::function<bool()>& aDone, int aLimit, std::chrono::milliseconds aPause = {})
		{
			Capture();
			bool done = aDone();
			for (int i = 0; i < aLimit && !done && RunFrame(); ++i)
			{
				if (aPause.count() > 0)
					std::this_thread::sleep_for(aPause);
				done = aDone();
			}
			Release();
			return done;
		}

		// The next frame's picture (empty when the game ended first).
		static Picture Grab()
		{
			theGrabber.Want(theFrames + 1);
			Capture();
			// Frames are in flight: the render thread presents the wanted
			// one within the three slots.
			while (!theGrabber.IsDone() && RunFrame())
			{
			}
			Release();
			return theGrabber.IsDone() ? theGrabber.Take() : Picture{};
		}

		static void PushKey(SDL_Keycode aKey, bool aDown)
		{
			SDL_Event event{};
			event.type = aDown ? SDL_KEYDOWN : SDL_KEYUP;
			event.key.keysym.sym = aKey;
			SDL_PushEvent(&event);
		}

		// A key held for one frame.
		static void Tap(SDL_Keycode aKey)
		{
			PushKey(aKey, true);
			Frames(1);
			PushKey(aKey, false);
		}

		static std::pair<int, int> ClientPixel(float aX, float aY)
		{
			const auto [width, height] = Korvel::Renderer::Get()->GetClientSize();
			return { int(aX * float(width)), int((1.0f - aY) * float(height)) };
		}

		// The pointer moves to normalised screen coordinates (origin bottom left).
		static void MoveMouse(float aX, float aY)
		{
			const auto [x, y] = ClientPixel(aX, aY);
			SDL_Event event{};
			event.type = SDL_MOUSEMOTION;
			event.motion.x = x;
			event.motion.y = y;
			SDL_PushEvent(&event);
		}

		// A left click at normalised screen coordinates (origin bottom left):
		// the pointer moves there in one frame and presses in the next.
		static void Click(float aX, float aY)
		{
			const auto [x, y] = ClientPixel(aX, aY);
			MoveMouse(aX, aY);
			Frames(1);
			SDL_Event event{};
			event.type = SDL_MOUSEBUTTONDOWN;
			event.button.button = SDL_BUTTON_LEFT;
			event.button.x = x;
			event.button.y = y;
			SDL_PushEvent(&event);
			Frames(1);
			event.type = SDL_MOUSEBUTTONUP;
			SDL_PushEvent(&event);
		}

		template <typename T>
		static T* Find(const std::function<bool(const T&)>& aTest = {})
		{
			return static_cast<T*>(Stack().FindLayer([&aTest](const Korvel::Layer& aLayer) {
				const T* layer = dynamic_cast<const T*>(&aLayer);
				return layer != nullptr && (!aTest || aTest(*layer));
			}));
		}

		static Korvel::UILayer* FindCanvas(std::string_view aCanvas)
		{
			return Find<Korvel::UILayer>([aCanvas](const Korvel::UILayer& aLayer) { return aLayer.GetName() == aCanvas; });
		}

		static int CountCanvases(std::string_view aCanvas)
		{
			int count = 0;
			for (size_t i = 0; i < Stack().GetLayerCount(); ++i)
			{
				const auto* canvas = dynamic_cast<const Korvel::UILayer*>(Stack().GetLayer(i));
				count += canvas != nullptr && canvas->GetName() == aCanvas ? 1 : 0;
			}
			return count;
		}

		// A level's layer, known by the level it plays from the moment it is
		// queued: its scene takes the level's name on the loader thread,
		// after the physics scene is made, which a busy machine may delay
		// past any count of the quick frames that run meanwhile.
		static GameLayer* FindLevel(std::string_view aLevel)
		{
			return Find<GameLayer>([aLevel](const GameLayer& aLayer) { return aLayer.GetLevel() != nullptr && aLayer.GetLevel()->GetName() == aLevel; });
		}

		// The second level's countdown check (below, with the picture helpers).
		static void ExpectTheTimedPlatformsCountdown(GameLayer& aLevel, Korvel::CharacterControllerComponent& aBody);

		static inline Korvel::Application* theApplication = nullptr;
		static inline bool theStarted = false;
		static inline bool theEnded = false;
		static inline int theFrames = 0;
		static inline std::vector<std::string> theLog;
		static inline FrameGrabber theGrabber;
	};

	// A rectangle in back-buffer pixels, y down.
	struct Rect
	{
		float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

		bool Contains(const Rect& aInner) const
		{
			return aInner.left >= left && aInner.right <= right && aInner.top >= top && aInner.bottom <= bottom;
		}
	};

	std::string Show(const Rect& aRect)
	{
		std::ostringstream text;
		text << "(" << aRect.left << ", " << aRect.top << ") to (" << aRect.right << ", " << aRect.bottom << ")";
		return text.str();
	}

	Rect BackBuffer()
	{
		const auto [width, height] = Korvel::Renderer::Get()->GetBackBufferSize();
		return { 0.0f, 0.0f, float(width), float(height) };
	}

	// Where a drawn text's glyphs land on the back buffer, through the
	// transform the renderer draws it with (empty before its first draw).
	Rect InkOf(const Korvel::TextMesh& aText)
	{
		const Rect screen = BackBuffer();
		const CommonUtilities::Matrix4x4<float> transform = aText.GetOutputTransform(screen.right, screen.bottom);
		Rect ink{ 1e9f, 1e9f, -1e9f, -1e9f };
		for (const Korvel::MeshVertex& vertex : aText.GetVertices())
		{
			const CommonUtilities::Vector4<float> at = vertex.position * transform;
			ink = { std::min(ink.left, at.x), std::min(ink.top, at.y), std::max(ink.right, at.x), std::max(ink.bottom, at.y) };
		}
		return ink;
	}

	// A canvas sprite (screen units from the bottom left) on the back buffer.
	Rect SpriteRect(const Korvel::Sprite& aSprite)
	{
		const Rect screen = BackBuffer();
		const float left = aSprite.myPosition.x - aSprite.mySize.x * 0.5f;
		const float top = aSprite.myPosition.y + aSprite.mySize.y * 0.5f;
		return { left * screen.right, (1.0f - top) * screen.bottom, (left + aSprite.mySize.x) * screen.right,
			(1.0f - top + aSprite.mySize.y) * screen.bottom };
	}

	// The sprite an element shows: its multi-sprite's active one or its sprite.
	const Korvel::Sprite* ShownSprite(const Korvel::Actor& aElement)
	{
		if (aElement.HasComponent<Korvel::UIMultiSpriteComponent>())
		{
			Korvel::UISpriteComponent* shown = aElement.GetComponent<Korvel::UIMultiSpriteComponent>()->GetActiveSprite();
			return shown != nullptr ? &shown->GetSprite() : nullptr;
		}
		if (aElement.HasComponent<Korvel::UISpriteComponent>())
			return &aElement.GetComponent<Korvel::UISpriteComponent>()->GetSprite();
		return nullptr;
	}

	// Every label of a canvas lies inside the sprite of its element (when it
	// has one), centred across it, and inside the screen.
	void ExpectLabelsPlaced(Korvel::UILayer& aCanvas)
	{
		Korvel::Scene& scene = *aCanvas.GetScene();
		for (Korvel::UITextComponent& label : scene.GetPool<Korvel::UITextComponent>().GetComponents())
		{
			const Korvel::Actor element = label.GetActor();
			const std::string name(scene.GetActorName(element.GetID()));
			const Rect ink = InkOf(label.GetText());
			ASSERT_LT(ink.left, ink.right) << name << ": the label was drawn";
			EXPECT_TRUE(BackBuffer().Contains(ink)) << name << " " << Show(ink) << " on " << Show(BackBuffer());
			const Korvel::Sprite* sprite = ShownSprite(element);
			if (sprite == nullptr)
				continue;
			const Rect box = SpriteRect(*sprite);
			EXPECT_TRUE(box.Contains(ink)) << name << " " << Show(ink) << " in " << Show(box);
			EXPECT_NEAR((ink.left + ink.right) * 0.5f, (box.left + box.right) * 0.5f, (box.right - box.left) * 0.05f) << name;
		}
	}

	// The diagnostics a run must not print: every line the game prints on
	// stdout is one (the game says nothing while all is well).
	std::string Joined(const std::vector<std::string>& aLines)
	{
		std::string text;
		for (const std::string& line : aLines)
			text += "\n  " + line;
		return text;
	}

	bool Near(const Pixel& aPixel, const Pixel& aExpected, int aTolerance)
	{
		return std::abs(aPixel.r - aExpected.r) <= aTolerance && std::abs(aPixel.g - aExpected.g) <= aTolerance &&
			std::abs(aPixel.b - aExpected.b) <= aTolerance;
	}

	int Distance(const Pixel& aA, const Pixel& aB) { return std::abs(aA.r - aB.r) + std::abs(aA.g - aB.g) + std::abs(aA.b - aB.b); }

	// Whether a world point lies inside aCamera's view.
	bool OnScreen(const Korvel::Camera& aCamera, const Vec& aPoint)
	{
		const CommonUtilities::Vector4<float> clip =
			CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * aCamera.GetTransform().GetFastInverse() * aCamera.GetProjection();
		return clip.w > 0.0f && std::abs(clip.x) < clip.w && std::abs(clip.y) < clip.w;
	}

	::testing::AssertionResult Drawn(const Picture& aPicture)
	{
		if (aPicture.bytes.size() != size_t(aPicture.width) * size_t(aPicture.height) * 4 || aPicture.width == 0)
			return ::testing::AssertionFailure() << "the back buffer was not read";
		return ::testing::AssertionSuccess();
	}

	std::string Show(const Pixel& aPixel)
	{
		return "(" + std::to_string(aPixel.r) + ", " + std::to_string(aPixel.g) + ", " + std::to_string(aPixel.b) + ")";
	}

	// The splash video plays first; a key skips it and the main menu comes up
	// in its place, with its buttons over its background.
	TEST_F(Playthrough, TheSplashScreenLeadsToTheMainMenu)
	{
		// The splash layer was queued at the start; the first frame attaches it.
		Frames(1);
		ASSERT_NE(Find<Korvel::CutsceneLayer>(), nullptr) << "the game starts with the splash cutscene";
		Frames(20);
		const Picture splash = Grab();
		ASSERT_TRUE(Drawn(splash));
		// The video's picture: a plate in the middle on a dark ground.
		EXPECT_GT(Distance(splash.At(0.5f, 0.5f), splash.At(0.05f, 0.05f)), 30)
			<< "middle " << Show(splash.At(0.5f, 0.5f)) << ", corner " << Show(splash.At(0.05f, 0.05f));

		Tap(SDLK_SPACE);
		ASSERT_TRUE(FramesUntil([] { return FindCanvas("MainMenu_Canvas") != nullptr; }, 30)) << "Space skips the splash video";
		EXPECT_EQ(Find<Korvel::CutsceneLayer>(), nullptr) << "the splash layer is cleared away";
		Frames(2);
		const Picture menu = Grab();
		ASSERT_TRUE(Drawn(menu));
		// Background tint (0.08, 0.07, 0.12) around the buttons; the play
		// button's (0.85, 0.62, 0.25) in the middle, drawn over it.
		const Pixel background = menu.At(0.1f, 0.1f);
		const Pixel play = menu.At(0.5f, 0.5f);
		EXPECT_TRUE(Near(background, { 20, 18, 31 }, 8)) << "background " << Show(background);
		EXPECT_TRUE(Near(play, { 217, 158, 64 }, 20)) << "play button " << Show(play);
		// The window is not 1920 x 1080: the labels scale with it and stay
		// centred in their buttons, the title in its banner.
		ExpectLabelsPlaced(*FindCanvas("MainMenu_Canvas"));

		// A hovered button shows its hover tint (1, 0.8, 0.42) and loses it
		// when the pointer leaves.
		MoveMouse(0.5f, 0.5f);
		Frames(2);
		const Picture hovered = Grab();
		ASSERT_TRUE(Drawn(hovered));
		EXPECT_TRUE(Near(hovered.At(0.42f, 0.5f), { 255, 204, 107 }, 20)) << "hovered play button " << Show(hovered.At(0.42f, 0.5f));
		MoveMouse(0.1f, 0.1f);
		Frames(2);
		const Picture left = Grab();
		ASSERT_TRUE(Drawn(left));
		EXPECT_TRUE(Near(left.At(0.42f, 0.5f), { 217, 158, 64 }, 20)) << "play button " << Show(left.At(0.42f, 0.5f));
		EXPECT_EQ(Joined(TakeLog()), "");
	}

	// The menu's play button clears the menu and starts the first level; its
	// layer loads behind the loading video.
	TEST_F(Playthrough, PlayInTheMainMenuStartsTheFirstLevel)
	{
		if (FindCanvas("MainMenu_Canvas") == nullptr)
		{
			Tap(SDLK_SPACE);
			ASSERT_TRUE(FramesUntil([] { return FindCanvas("MainMenu_Canvas") != nullptr; }, 30));
		}
		Click(0.5f, 0.5f);
		ASSERT_TRUE(FramesUntil([] { return FindLevel("L_Level_01_Level") != nullptr; }, 10)) << "the play button starts the first level";
		EXPECT_EQ(FindCanvas("MainMenu_Canvas"), nullptr);
		EXPECT_EQ(Joined(TakeLog()), "");
	}

	struct LevelCase
	{
		const char* level;
		const char* next;
	};

	// How many of 16 points across the right part of a plate (clear of the
	// seconds in its middle and the icon at its left) show aColour.
	int PlatePointsOfColour(const Picture& aPicture, const Rect& aPlate, const Pixel& aColour)
	{
		int count = 0;
		for (int i = 0; i < 4; ++i)
		{
			for (int j = 0; j < 4; ++j)
			{
				const float x = aPlate.left + (aPlate.right - aPlate.left) * (0.7f + 0.07f * float(i));
				const float y = aPlate.top + (aPlate.bottom - aPlate.top) * (0.2f + 0.2f * float(j));
				count += Near(aPicture.At(x / float(aPicture.width), 1.0f - y / float(aPicture.height)), aColour, 12) ? 1 : 0;
			}
		}
		return count;
	}

	// The second level's timed platform, started as a player does by
	// standing on its switch: it rides to its end and waits there, showing
	// its countdown (black seconds on the light plate of "Timer_Canvas" at
	// the bottom right); back at its start it re-arms and the countdown goes.
	void Playthrough::ExpectTheTimedPlatformsCountdown(GameLayer& aLevel, Korvel::CharacterControllerComponent& aBody)
	{
		Korvel::Scene& scene = *aLevel.GetScene();
		const Korvel::Actor button = scene.FindActor("BP_Switch_Timed");
		const Korvel::Actor floor = scene.FindActor("Floor_Switch");
		const Korvel::Actor platformActor = scene.FindActor("BP_TimedPlatform_01");
		ASSERT_TRUE(button.IsValid() && floor.IsValid() && platformActor.IsValid());
		const auto* platform = platformActor.GetComponent<Korvel::MovingPlatformComponent>();
		const auto* target = platformActor.GetComponent<Korvel::InteracteeComponent>();
		ASSERT_TRUE(platform->IsGated());
		const auto countdownShown = [platform] { return platform->IsWaiting() && platform->IsCountdownShown() && FindCanvas("Timer_Canvas") != nullptr; };
		EXPECT_FALSE(countdownShown()) << "the platform waits for its switch";

		aBody.GetController().SetPosition(button.GetTransform()->GetWorldPosition() + Vec{ 0.0f, 100.0f, 0.0f });
		ASSERT_TRUE(FramesUntil([target] { return target->IsTriggered(); }, 120)) << "standing on the switch starts the platform";
		// Off the switch, on the floor beside it, so that the platform re-arms
		// when it is back.
		aBody.GetController().SetPosition(floor.GetTransform()->GetWorldPosition() + Vec{ 0.0f, 150.0f, 0.0f });
		// Three seconds out: the wait at the end.
		ASSERT_TRUE(FramesUntil(countdownShown, 600)) << "the platform waits at its end with its countdown";
		Frames(2);
		const Picture shown = Grab();
		ASSERT_TRUE(Drawn(shown));
		ASSERT_TRUE(countdownShown());
		Korvel::UILayer* canvas = FindCanvas("Timer_Canvas");
		const Korvel::Sprite* plate = ShownSprite(canvas->GetScene()->FindActor("TimerPlate"));
		ASSERT_NE(plate, nullptr);
		const Korvel::TextMesh& text = platformActor.GetComponent<Korvel::TextComponent>()->GetText();
		EXPECT_NE(text.GetText(), "");
		const Rect ink = InkOf(text);
		const Rect box = SpriteRect(*plate);
		ASSERT_LT(ink.left, ink.right) << "the seconds were drawn";
		EXPECT_TRUE(box.Contains(ink)) << "the seconds " << Show(ink) << " on the plate " << Show(box);
		// The plate's light tint beside the seconds, the seconds black on it.
		const Pixel plateShown = shown.At(0.955f, 0.045f);
		EXPECT_GT(plateShown.Sum(), 500) << "plate " << Show(plateShown);
		EXPECT_EQ(PlatePointsOfColour(shown, box, plateShown), 16) << "the plate is one light tint beside the seconds";
		int darkest = 3 * 255;
		for (float x = ink.left; x <= ink.right; x += 1.0f)
			for (float y = ink.top; y <= ink.bottom; y += 1.0f)
				darkest = std::min(darkest, shown.At(x / float(shown.width), 1.0f - y / float(shown.height)).Sum());
		EXPECT_LT(darkest, 150) << "the seconds are drawn in black on the plate";

		// Six seconds at the end, three back, then the re-arm at the start.
		ASSERT_TRUE(FramesUntil([platform] { return !platform->IsCountdownShown() && FindCanvas("Timer_Canvas") == nullptr; }, 1200))
			<< "the countdown goes when the platform is back";
		EXPECT_FALSE(target->IsTriggered()) << "the switch's trigger is used up";
		Frames(2);
		const Picture gone = Grab();
		ASSERT_TRUE(Drawn(gone));
		EXPECT_FALSE(BackBuffer().Contains(InkOf(text))) << "the seconds are off the screen";
		EXPECT_LT(PlatePointsOfColour(gone, box, plateShown), 4) << "the plate is gone: where it was " << Show(gone.At(0.955f, 0.045f));
	}

	// Each level in turn: it loads without a word on stdout, the player drops
	// from the start onto the floor and runs forward on the keys, the frame
	// shows the level, and walking into the exit volume starts the next one.
	TEST_F(Playthrough, EachLevelLoadsSilentlyThePlayerLandsAndRunsAndTheExitLeadsOn)
	{
		const LevelCase levels[] = {
			{ "L_Level_01_Level", "L_Level2_Level" },
			{ "L_Level2_Level", "L_Level_03_Level" },
			{ "L_Level_03_Level", "L_Level_01_Level" },
		};
		ASSERT_NE(FindLevel(levels[0].level), nullptr) << "the first level was started from the menu";
		for (const LevelCase& entry : levels)
		{
			SCOPED_TRACE(entry.level);
			GameLayer* level = FindLevel(entry.level);
			ASSERT_NE(level, nullptr);
			ASSERT_TRUE(FramesUntil([level] { return level->IsLoaded() || level->HasLoadFailed(); }, 2000, std::chrono::milliseconds(20)));
			ASSERT_FALSE(level->HasLoadFailed());

			Korvel::Actor player = level->GetPlayer();
			ASSERT_TRUE(player.IsValid()) << "the level has its \"BP_Player\"";
			auto* controller = player.GetComponent<PlayerController>();
			auto* body = player.GetComponent<Korvel::CharacterControllerComponent>();
			ASSERT_NE(controller, nullptr);
			ASSERT_NE(body, nullptr);
			const auto feet = [body] { return body->GetController().GetFootPosition(); };

			// The start is above the floor: the player falls, then stands.
			const Vec start = feet();
			EXPECT_TRUE(FramesUntil([&] { return controller->IsOnGround(); }, 120)) << "the player lands";
			Frames(10);
			EXPECT_TRUE(controller->IsOnGround());
			EXPECT_LT(feet().y, start.y - 20.0f) << "the player fell from the start";
			EXPECT_NEAR(feet().y, 0.0f, 3.0f) << "on the start floor, whose top is at 0";
			EXPECT_NE(FindCanvas("InGame_Canvas"), nullptr) << "the in-game canvas comes up once the level is loaded";
			EXPECT_EQ(CountCanvases("InGame_Canvas"), 1) << "the levels before took their canvases along";

			// Forward, as the camera looks from behind the player.
			const Vec landed = feet();
			PushKey(SDLK_w, true);
			Frames(30);
			PushKey(SDLK_w, false);
			Frames(20);
			const Vec ran = feet();
			EXPECT_GT(std::hypot(ran.x - landed.x, ran.z - landed.z), 150.0f) << "the player ran";
			EXPECT_TRUE(controller->IsOnGround());

			// The level on screen once the camera has settled behind the
			// player: the sky above, the lit floor below the player, the
			// player's own model at its place (blue robe on green grass).
			Frames(40);
			const Picture picture = Grab();
			ASSERT_TRUE(Drawn(picture));
			const Korvel::Camera camera = *theApplication->GetActiveCamera();
			const Pixel sky = picture.At(0.85f, 0.9f);
			const Pixel floor = picture.At(0.5f, 0.08f);
			const Pixel robe = picture.At(camera, feet() + Vec{ 0.0f, 60.0f, 0.0f });
			EXPECT_GT(sky.Sum(), 150) << "sky " << Show(sky);
			EXPECT_GT(floor.Sum(), 30) << "floor " << Show(floor);
			EXPECT_GT(Distance(sky, floor), 60) << "sky " << Show(sky) << ", floor " << Show(floor);
			EXPECT_GT(Distance(robe, floor), 60) << "player " << Show(robe) << ", floor " << Show(floor);
			// The HUD's texts, the player's health number among them, on screen.
			ExpectLabelsPlaced(*FindCanvas("InGame_Canvas"));
			const Rect health = InkOf(player.GetComponent<Korvel::TextComponent>()->GetText());
			EXPECT_TRUE(BackBuffer().Contains(health)) << "health " << Show(health);
			EXPECT_LT(health.left, health.right) << "the health number is drawn";

			if (&entry == &levels[0])
			{
				// The pause key brings up the pause menu, which holds the
				// level still; its resume button takes it away again.
				Tap(SDLK_ESCAPE);
				EXPECT_TRUE(FramesUntil([] { return FindCanvas("PauseMenu_Canvas") != nullptr; }, 5)) << "Escape opens the pause menu";
				Frames(2);
				EXPECT_TRUE(level->IsPaused());
				// The menu over the level, which is still drawn under its shade
				// (black at 0.6): the resume button's tint over a darker sky.
				const Picture paused = Grab();
				ASSERT_TRUE(Drawn(paused));
				const Pixel resume = paused.At(0.5f, 0.55f);
				const Pixel shadedSky = paused.At(0.85f, 0.9f);
				EXPECT_TRUE(Near(resume, { 217, 158, 64 }, 20)) << "resume button " << Show(resume);
				EXPECT_LT(shadedSky.Sum(), sky.Sum() * 6 / 10) << "shaded sky " << Show(shadedSky) << ", sky " << Show(sky);
				EXPECT_GT(shadedSky.Sum(), sky.Sum() / 5) << "shaded sky " << Show(shadedSky) << ", sky " << Show(sky);
				const Vec before = feet();
				PushKey(SDLK_w, true);
				Frames(10);
				PushKey(SDLK_w, false);
				EXPECT_EQ(feet().z, before.z) << "the paused level stands still";
				Click(0.5f, 0.55f);
				EXPECT_TRUE(FramesUntil([] { return FindCanvas("PauseMenu_Canvas") == nullptr; }, 5)) << "Resume closes the pause menu";
				Frames(2);
				EXPECT_FALSE(level->IsPaused());
			}

			if (&entry == &levels[0])
			{
				// The sun casts: the start island's crate (footprint -452..-348
				// by 248..352, 101 high) throws its shadow on the grass towards
				// +x and +z, away from the sun. The player stands clear of it,
				// in front of the camera, so that the ground probes show.
				body->GetController().SetPosition(Vec{ -150.0f, 10.0f, 150.0f });
				Frames(60);
				const Picture shot = Grab();
				ASSERT_TRUE(Drawn(shot));
				const Korvel::Camera view = *theApplication->GetActiveCamera();
				int shadowed = 0;
				int lit = 0;
				for (float z : { 310.0f, 330.0f, 350.0f })
				{
					const Vec inShadow{ -335.0f, 0.0f, z };
					const Vec beside{ -230.0f, 0.0f, z };
					ASSERT_TRUE(OnScreen(view, inShadow) && OnScreen(view, beside)) << "the grass beside the crate is in view";
					shadowed += shot.At(view, inShadow).Sum();
					lit += shot.At(view, beside).Sum();
				}
				EXPECT_LT(shadowed, lit * 8 / 10) << "grass in the crate's shadow " << shadowed / 3 << ", lit grass beside it " << lit / 3;
			}

			if (std::string_view(entry.level) == "L_Level2_Level")
				ASSERT_NO_FATAL_FAILURE(ExpectTheTimedPlatformsCountdown(*level, *body));

			// Into the exit: the player stands in its volume and the level
			// that follows is queued in place of this one.
			const Korvel::Actor exit = level->GetScene()->FindActor("BP_Level");
			ASSERT_TRUE(exit.IsValid());
			body->GetController().SetPosition(exit.GetTransform()->GetWorldPosition());
			ASSERT_TRUE(FramesUntil([&entry, level] { return FindLevel(entry.next) != nullptr && FindLevel(entry.next) != level; }, 30))
				<< "the exit leads to " << entry.next;
			EXPECT_EQ(Joined(TakeLog()), "");
		}
	}

	// From a running level the pause menu's main-menu button clears the level
	// away and brings the main menu back; its quit button ends the game.
	TEST_F(Playthrough, ThePauseMenuLeadsBackToTheMainMenuWhoseQuitEndsTheGame)
	{
		GameLayer* level = Find<GameLayer>();
		ASSERT_NE(level, nullptr) << "a level runs (the last exit started the first level again)";
		ASSERT_TRUE(FramesUntil([level] { return level->IsLoaded() || level->HasLoadFailed(); }, 2000, std::chrono::milliseconds(20)));
		Frames(2);
		EXPECT_EQ(CountCanvases("InGame_Canvas"), 1) << "back in the first level, one in-game canvas";
		Tap(SDLK_ESCAPE);
		ASSERT_TRUE(FramesUntil([] { return FindCanvas("PauseMenu_Canvas") != nullptr; }, 5)) << "Escape opens the pause menu";
		Frames(1);
		Click(0.5f, 0.44f);
		ASSERT_TRUE(FramesUntil([] { return FindCanvas("MainMenu_Canvas") != nullptr; }, 5)) << "\"Main menu\" brings the main menu back";
		Frames(1);
		EXPECT_EQ(Find<GameLayer>(), nullptr) << "the level is cleared away";
		EXPECT_EQ(FindCanvas("PauseMenu_Canvas"), nullptr);
		EXPECT_EQ(FindCanvas("InGame_Canvas"), nullptr);

		Click(0.5f, 0.28f);
		Frames(1);
		EXPECT_TRUE(theEnded) << "\"Quit\" ends the game's loop";
		EXPECT_FALSE(theApplication->IsRunning());
		EXPECT_EQ(Joined(TakeLog()), "");
	}
}
