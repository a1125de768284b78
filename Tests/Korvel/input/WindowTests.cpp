/*
 * Drives a real Window through SDL's event queue and checks, through an EventLog fed by the
 * window's event callback, which engine events each SDL input produces. The WindowTest fixture
 * creates the window and empties the queue. Its helpers push synthetic key, mouse-button and quit
 * events, and Frame mirrors one main-loop step: PollEvents, then EndFrame. Some tests skip SDL and
 * hand a PlatformEvent straight to HandleEvent. Buttons and keys are logged under the window's own
 * codes: SDLK_a appears as 65 and the left mouse button as 1.
 */
#include <Korvel/assets/CursorAsset.h>
#include <Korvel/input/Window.h>

#include "EventLog.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace Korvel;
using Strings = std::vector<std::string>;

namespace
{
    // A real SDL window on the offscreen driver; events are pushed into SDL's
    // queue and drained by PollEvents as in the main loop.
    class WindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The game-controller subsystem is started as well, because GamepadArrivalAndRemoval
            // needs controller hot-plug events to reach PollEvents.
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
            WindowSettings settings;
            settings.title = "WindowTest";
            settings.size = { 320, 240 };
            myWindow = std::make_unique<Window>(settings);
            // Every event the window dispatches goes through this callback into myLog, which is
            // what the assertions read.
            myWindow->SetEventCallback([this](Event& aEvent) { myLog(aEvent); });
            ASSERT_TRUE(myWindow->Create()) << SDL_GetError();
            // Drop what SDL queued on its own (window shown, focus...).
            SDL_PumpEvents();
            // Without the flush, the first PollEvents of a test would dispatch these startup
            // events and they could appear in its log.
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }

        // Destroys the window before the next test's SetUp creates another one.
        void TearDown() override { myWindow.reset(); }

        static void PushKey(SDL_Keycode aKey, bool aDown, bool aRepeat = false)
        {
            SDL_Event e{};
            e.type = aDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = aDown ? SDL_PRESSED : SDL_RELEASED;
            // A nonzero repeat marks an SDL auto-repeat; HeldKeyRepeatsOnlyWithSdlRepeats shows
            // that for keys only these produce a KeyPressedEvent.
            e.key.repeat = aRepeat ? 1 : 0;
            e.key.keysym.sym = aKey;
            SDL_PushEvent(&e);
        }

        static void PushButton(Uint8 aButton, bool aDown)
        {
            SDL_Event e{};
            e.type = aDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = aButton;
            e.button.state = aDown ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }

        static void PushQuit()
        {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }

        // One main-loop frame as far as the window is concerned.
        bool Frame()
        {
            // PollEvents returns false once it meets SDL_QUIT, and EndFrame is then skipped, as a
            // stopping loop would skip it.
            const bool open = myWindow->PollEvents();
            if (open)
            {
                myWindow->EndFrame();
            }
            return open;
        }

        std::unique_ptr<Window> myWindow;
        EventLog myLog;
    };
}

TEST_F(WindowTest, QuitStopsPollingAndLeavesLaterEventsQueued)
{
    PushButton(SDL_BUTTON_LEFT, true);
    PushQuit();
    PushKey(SDLK_a, true);
    // Polling stops at the quit: the button-down before it is dispatched, and the key after it is
    // not.
    EXPECT_FALSE(myWindow->PollEvents());
    // The button went down before the quit, but no held-button event follows.
    EXPECT_EQ(myLog.lines, (Strings{ "KeyDownEvent: 1" }));
    // Peeking for one SDL_KEYDOWN proves that the key event stayed in SDL's queue and was not
    // dropped.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    // The next poll drains the key (65) and then reports the still-held left button as
    // KeyPressedEvent: 1, after the queued events.
    EXPECT_TRUE(myWindow->PollEvents());
    EXPECT_EQ(myLog.Filter("Key"), (Strings{ "KeyDownEvent: 1", "KeyDownEvent: 65", "KeyPressedEvent: 1" }));
}

TEST_F(WindowTest, HeldMouseButtonReportsOncePerFrame)
{
    // One down event is followed by three frames with no further SDL input. The window itself
    // reports the held button in each frame, including the frame the press arrived in, which gives
    // one down line and three pressed lines.
    PushButton(SDL_BUTTON_LEFT, true);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Frame());
    }
    // The release frame logs only KeyReleasedEvent and adds no fourth pressed line.
    PushButton(SDL_BUTTON_LEFT, false);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(myLog.Filter("Key"), (Strings{ "KeyDownEvent: 1", "KeyPressedEvent: 1", "KeyPressedEvent: 1",
        "KeyPressedEvent: 1", "KeyReleasedEvent: 1" }));
}

TEST_F(WindowTest, HeldKeyRepeatsOnlyWithSdlRepeats)
{
    // Unlike a mouse button, a held key gets no per-frame KeyPressedEvent: two frames pass with D
    // (68) down and nothing extra is logged.
    PushKey(SDLK_d, true);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    // Only this SDL repeat event yields the single KeyPressedEvent: 68.
    PushKey(SDLK_d, true, true);
    ASSERT_TRUE(Frame());
    PushKey(SDLK_d, false);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(myLog.Filter("Key"), (Strings{ "KeyDownEvent: 68", "KeyPressedEvent: 68", "KeyReleasedEvent: 68" }));
}

TEST_F(WindowTest, OtherButtonsAndKeysReportCode252)
{
    // X1, X2 and keypad 5 all map to 252. Unlike the left button, holding them for two frames adds
    // no KeyPressedEvent lines.
    PushButton(SDL_BUTTON_X1, true);
    PushButton(SDL_BUTTON_X2, true);
    PushKey(SDLK_KP_5, true);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    // Releasing X1 logs one KeyReleasedEvent: 252; X2 and keypad 5 stay down without any further
    // report.
    PushButton(SDL_BUTTON_X1, false);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(myLog.Filter("Key"), (Strings{ "KeyDownEvent: 252", "KeyDownEvent: 252", "KeyDownEvent: 252",
        "KeyReleasedEvent: 252" }));
}

TEST_F(WindowTest, MouseMoveTruncatesFractions)
{
    // A PlatformEvent carries float coordinates, and HandleEvent truncates them: 10.9 becomes 10
    // and 20.2 becomes 20.
    PlatformEvent e;
    e.type = PlatformEvent::Type::MouseMotion;
    e.x = 10.9f;
    e.y = 20.2f;
    EXPECT_TRUE(myWindow->HandleEvent(e));
    EXPECT_EQ(myLog.lines, (Strings{ "MouseMoveEvent: 10, 20" }));

    // The SDL path delivers integer coordinates, which are logged unchanged.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 33;
    motion.motion.y = 44;
    SDL_PushEvent(&motion);
    ASSERT_TRUE(myWindow->PollEvents());
    EXPECT_EQ(myLog.lines.back(), "MouseMoveEvent: 33, 44");
}

TEST_F(WindowTest, ActionEventsTravelThroughTheWindowCallback)
{
    PushKey(SDLK_RETURN, true);
    ASSERT_TRUE(Frame());
    // Return (13) yields the action line before its KeyDownEvent and the axis line after it, and
    // all three come through the same window callback.
    EXPECT_EQ(myLog.lines, (Strings{ "Action UI Confirm 1 0", "KeyDownEvent: 13", "Axis UI Confirm 1" }));
}

TEST_F(WindowTest, SizeChangeSendsPixelSize)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(myWindow->GetSdlWindow());
    // data1 and data2 are set to 1, yet the logged Resize carries GetPixelSize, which is larger
    // here, so the event's payload is not what gets reported.
    e.window.data1 = 1;
    e.window.data2 = 1;
    SDL_PushEvent(&e);
    ASSERT_TRUE(myWindow->PollEvents());
    const auto size = myWindow->GetPixelSize();
    EXPECT_GT(size.x, 1);
    EXPECT_EQ(myLog.lines, (Strings{ fmt::format("Resize {} {}", size.x, size.y) }));
}

TEST_F(WindowTest, FullscreenFollowsTheFlag)
{
    EXPECT_FALSE(myWindow->IsFullscreen());
    myWindow->SetFullscreen(true);
    // A repeated SetFullscreen(true) must still leave the window fullscreen, and the mode used is
    // desktop fullscreen.
    myWindow->SetFullscreen(true);
    EXPECT_TRUE(myWindow->IsFullscreen());
    EXPECT_NE(SDL_GetWindowFlags(myWindow->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    myWindow->SetFullscreen(false);
    EXPECT_FALSE(myWindow->IsFullscreen());
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the plain SDL_WINDOW_FULLSCREEN bit, so this bit
    // being clear means no fullscreen mode remains.
    EXPECT_EQ(SDL_GetWindowFlags(myWindow->GetSdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

// Only a configured size that covers the display asks for fullscreen: a
// smaller window keeps its size (the application decides with this). Each
// window is created at its size, not maximised.
TEST(WindowDisplay, OnlyASizeCoveringTheDisplayCoversIt)
{
    // SDL is started only to read the primary display's bounds and is shut down again, so each
    // window below begins from its own init.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    SDL_Quit();
    ASSERT_GT(display.w, 320);
    // The sizes sit around the display bounds. 320x240 is below them, the exact bounds and 100
    // pixels beyond cover the display, and one pixel short in height does not, so CoversDisplay
    // needs both width and height to reach the display's.
    const int sizes[][2] = { { 320, 240 }, { display.w, display.h }, { display.w + 100, display.h + 100 }, { display.w, display.h - 1 } };
    for (const auto& size : sizes)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        WindowSettings settings;
        settings.size = { size[0], size[1] };
        Window window(settings);
        // Before Create there is no SDL window, and CoversDisplay reports false whatever the
        // settings say.
        EXPECT_FALSE(window.CoversDisplay()) << "before Create";
        ASSERT_TRUE(window.Create()) << SDL_GetError();
        EXPECT_EQ(window.CoversDisplay(), size[0] >= display.w && size[1] >= display.h) << size[0] << " x " << size[1];
        // Even a covering size must not maximise the window.
        EXPECT_EQ(SDL_GetWindowFlags(window.GetSdlWindow()) & SDL_WINDOW_MAXIMIZED, 0u) << size[0] << " x " << size[1];
    }
}

TEST_F(WindowTest, GamepadArrivalAndRemoval)
{
    // A virtual joystick declared with the full game-controller axis and button counts is accepted
    // by SDL as a game controller without any hardware.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(deviceIndex, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(deviceIndex));

    // The frame's PollEvents handles the device-added event, which makes Input::IsGamepadConnected
    // true; detaching the device and polling again clears it.
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(Input::IsGamepadConnected());

    ASSERT_EQ(SDL_JoystickDetachVirtual(deviceIndex), 0) << SDL_GetError();
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(Input::IsGamepadConnected());
}

TEST_F(WindowTest, CursorFollowsTheDeviceUsedLast)
{
    const std::filesystem::path folder = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets/EngineAssets/Cursors";
    auto mouseCursor = std::make_shared<CursorAsset>();
    auto padCursor = std::make_shared<CursorAsset>();
    // The offscreen video driver has no cursors: the bitmaps then give no
    // SDL cursor, and the window still chooses, but shows nothing.
    const bool shown = mouseCursor->Load(folder / "T_S_Cursor_C.bmp") && padCursor->Load(folder / "T_S_GamepadCursor_C.bmp");

    // A null cursor for the keyboard source, applied by EndFrame, leaves no current cursor.
    myWindow->SetCursor(nullptr, InputSource::Keyboard);
    myWindow->EndFrame();
    EXPECT_EQ(myWindow->GetCurrentCursor(), nullptr);

    // The keyboard and mouse-button sources map to the mouse cursor, and both gamepad sources map
    // to the pad cursor.
    myWindow->SetCursor(mouseCursor, InputSource::Keyboard);
    myWindow->SetCursor(mouseCursor, InputSource::MouseButton);
    myWindow->SetCursor(padCursor, InputSource::GamepadAxis);
    myWindow->SetCursor(padCursor, InputSource::GamepadButton);

    struct Step { PlatformEvent event; std::shared_ptr<CursorAsset> expected; };
    PlatformEvent motion;
    motion.type = PlatformEvent::Type::MouseMotion;
    PlatformEvent nudge; // a stick nudge inside the dead zone still counts
    nudge.type = PlatformEvent::Type::GamepadAxisMotion;
    nudge.axis = SDL_CONTROLLER_AXIS_LEFTX;
    nudge.axisValue = 1000;
    PlatformEvent key;
    key.type = PlatformEvent::Type::KeyDown;
    key.keycode = SDLK_q;
    PlatformEvent pad;
    pad.type = PlatformEvent::Type::GamepadButtonDown;
    pad.button = SDL_CONTROLLER_BUTTON_X;
    // Each step hands one event to HandleEvent and lets EndFrame apply the choice: motion picks
    // the mouse cursor, the small axis value the pad cursor, a key the mouse cursor again, and a
    // pad button the pad cursor.
    const Step steps[] = { { motion, mouseCursor }, { nudge, padCursor }, { key, mouseCursor }, { pad, padCursor } };
    for (const Step& step : steps)
    {
        myWindow->HandleEvent(step.event);
        myWindow->EndFrame();
        EXPECT_EQ(myWindow->GetCurrentCursor(), step.expected);
        // The SDL-side cursor can only be compared when both bitmaps gave SDL cursors.
        if (shown)
        {
            EXPECT_EQ(SDL_GetCursor(), step.expected->GetCursor());
        }
    }
}
