/*
 * Tests the input layer by feeding it platform events built from SDL key, button and axis codes,
 * then reading the static queries and the logged event lines. Most tests use a fixture that holds
 * the gameplay map and then the UI map, registers itself as the static instance, and logs every
 * event it emits. EndFrame marks each frame boundary, and pressed, released, mouse delta and
 * action values are checked against it. The keycode conversions are tested both ways without any
 * input state.
 */
#include <Korvel/input/Input.h>
#include <Korvel/input/KeyCodes.h>
#include <Korvel/input/Window.h>

#include "EventLog.h"

#include <SDL.h>
#include <functional>
#include <gtest/gtest.h>

using namespace Korvel;
using Type = PlatformEvent::Type;
using Strings = std::vector<std::string>;

namespace
{
    // These helpers set only the fields each event type uses; everything else keeps the
    // PlatformEvent defaults.
    PlatformEvent Key(int32_t aSdlKey, bool aDown, bool aRepeat = false)
    {
        PlatformEvent e;
        e.type = aDown ? Type::KeyDown : Type::KeyUp;
        e.keycode = aSdlKey;
        e.repeat = aRepeat;
        return e;
    }

    PlatformEvent Axis(int32_t aAxis, int16_t aRaw)
    {
        PlatformEvent e;
        e.type = Type::GamepadAxisMotion;
        e.axis = aAxis;
        e.axisValue = aRaw;
        return e;
    }

    PlatformEvent Motion(float aX, float aY, float aDx, float aDy)
    {
        PlatformEvent e;
        e.type = Type::MouseMotion;
        e.x = aX;
        e.y = aY;
        e.xRelative = aDx;
        e.yRelative = aDy;
        return e;
    }

    PlatformEvent MouseButton(uint32_t aSdlButton, bool aDown)
    {
        PlatformEvent e;
        e.type = aDown ? Type::MouseButtonDown : Type::MouseButtonUp;
        e.button = aSdlButton;
        return e;
    }

    // An input state with the window's two built-in maps, current for the
    // static queries, its events recorded.
    class InputTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            myInput.AddInputMap(MakeGameplayInputMap());
            myInput.AddInputMap(MakeUIInputMap());
            // The static queries such as Input::GetActionValue read the registered instance, so
            // this must point at the fixture's own input.
            Input::SetInstance(&myInput);
            myInput.SetEventCallback([this](Event& aEvent) { myLog(aEvent); });
        }

        Input myInput;
        EventLog myLog;
    };
}

TEST(KeyCodes, SdlToVirtualKey)
{
    // Left and right Ctrl and Shift map to different codes. Keys with no mapping here, such as
    // keypad 5, right Alt, F13 and minus, all give 252.
    const struct { int32_t sdl; uint8_t vk; } cases[] = {
        { SDLK_BACKSPACE, 8 }, { SDLK_TAB, 9 }, { SDLK_RETURN, 13 }, { SDLK_ESCAPE, 27 }, { SDLK_SPACE, 32 },
        { SDLK_0, 48 }, { SDLK_9, 57 }, { SDLK_a, 65 }, { SDLK_z, 90 }, { SDLK_DELETE, 46 },
        { SDLK_F1, 112 }, { SDLK_F12, 123 }, { SDLK_INSERT, 45 }, { SDLK_HOME, 36 }, { SDLK_PAGEUP, 33 },
        { SDLK_END, 35 }, { SDLK_PAGEDOWN, 34 }, { SDLK_RIGHT, 39 }, { SDLK_LEFT, 37 }, { SDLK_DOWN, 40 },
        { SDLK_UP, 38 }, { SDLK_LCTRL, 17 }, { SDLK_LSHIFT, 16 }, { SDLK_LALT, 18 }, { SDLK_RCTRL, 163 },
        { SDLK_RSHIFT, 161 }, { SDLK_KP_5, 252 }, { SDLK_RALT, 252 }, { SDLK_F13, 252 }, { SDLK_MINUS, 252 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SdlKeycodeToVirtualKey(c.sdl), c.vk) << "SDL keycode " << c.sdl;
    }
}

TEST(KeyCodes, VirtualKeyToSdl)
{
    // Both 16 and 160 map to left Shift, keypad codes run from 96 to 105, and 164, 165 and 124
    // give 0.
    const struct { uint32_t vk; int32_t sdl; } cases[] = {
        { 8, 8 }, { 13, 13 }, { 32, 32 }, { 48, '0' }, { 57, '9' }, { 65, 'a' }, { 90, 'z' }, { 46, 127 },
        { 16, SDLK_LSHIFT }, { 160, SDLK_LSHIFT }, { 161, SDLK_RSHIFT }, { 17, SDLK_LCTRL }, { 162, SDLK_LCTRL },
        { 163, SDLK_RCTRL }, { 18, SDLK_LALT }, { 33, SDLK_PAGEUP }, { 34, SDLK_PAGEDOWN }, { 35, SDLK_END },
        { 36, SDLK_HOME }, { 45, SDLK_INSERT }, { 37, SDLK_LEFT }, { 38, SDLK_UP }, { 39, SDLK_RIGHT },
        { 40, SDLK_DOWN }, { 96, SDLK_KP_0 }, { 97, SDLK_KP_1 }, { 105, SDLK_KP_9 }, { 112, SDLK_F1 },
        { 123, SDLK_F12 }, { 164, 0 }, { 165, 0 }, { 124, 0 },
        // Only the low byte counts.
        { 0x100 + 65, 'a' },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VirtualKeyToSdlKeycode(c.vk), c.sdl) << "virtual key " << c.vk;
    }
}

TEST_F(InputTest, StickScalingAndDeadZone)
{
    // The extremes read exactly -1 and 1, and ±4900 falls in the dead zone as 0. 16384 gives
    // 16384/32767, so values outside the dead zone are not rescaled from its edge.
    const struct { int16_t raw; float value; } cases[] = {
        { -32768, -1.0f }, { 32767, 1.0f }, { 4900, 0.0f }, { -4900, 0.0f }, { 16384, 16384.0f / 32767.0f }, { 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        myInput.ProcessEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, c.raw));
        EXPECT_FLOAT_EQ(Input::GetActionValue("MoveRight"), c.value) << "raw " << c.raw;
        myInput.EndFrame();
    }
}

TEST_F(InputTest, LeftStickUpDrivesForwardAndUiActions)
{
    // Stick up is negative raw Y. It drives MoveForward to 1 and feeds UI Up and UI Down with
    // opposite signs.
    myInput.ProcessEvent(Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768));
    EXPECT_FLOAT_EQ(Input::GetActionValue("MoveForward"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetActionValue("UI Up"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetActionValue("UI Down"), -1.0f);
    EXPECT_EQ(myInput.GetLastInputSource(), InputSource::GamepadAxis);
}

TEST_F(InputTest, TriggerInsideDeadZoneStillCountsAsGamepadUse)
{
    myInput.ProcessEvent(Key(SDLK_a, true));
    ASSERT_EQ(myInput.GetLastInputSource(), InputSource::Keyboard);
    // 0.14 × 32767 is about 4587, inside the dead zone: Dash stays 0 and logs nothing, yet the
    // last input source still switches to the gamepad axis.
    myInput.ProcessEvent(Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, static_cast<int16_t>(0.14f * 32767)));
    EXPECT_EQ(Input::GetActionValue("Dash"), 0.0f);
    EXPECT_EQ(myInput.GetLastInputSource(), InputSource::GamepadAxis);
    EXPECT_TRUE(myLog.Filter("Action Dash").empty());
}

TEST_F(InputTest, LastChangedBindingWinsAndOnlyItClears)
{
    // W then S: the binding that changed last sets the value, so S gives -1. Releasing S clears it
    // even though W is still down, and releasing W afterwards changes nothing.
    myInput.ProcessEvent(Key(SDLK_w, true));
    EXPECT_FLOAT_EQ(Input::GetActionValue("MoveForward"), 1.0f);
    myInput.EndFrame();
    myInput.ProcessEvent(Key(SDLK_s, true));
    EXPECT_FLOAT_EQ(Input::GetActionValue("MoveForward"), -1.0f);
    myInput.ProcessEvent(Key(SDLK_s, false));
    EXPECT_FLOAT_EQ(Input::GetActionValue("MoveForward"), 0.0f);
    myInput.ProcessEvent(Key(SDLK_w, false));
    EXPECT_FLOAT_EQ(Input::GetActionValue("MoveForward"), 0.0f);
    // Phase 0 once (S kept it active), phase 2 on S's release, nothing for W.
    EXPECT_EQ(myLog.Filter("Action MoveForward"), (Strings{ "Action MoveForward 1 0", "Action MoveForward 0 2" }));
}

TEST_F(InputTest, ActionPhasesAcrossFrames)
{
    myInput.ProcessEvent(Key(SDLK_ESCAPE, true));
    myInput.EndFrame();
    myInput.EndFrame();
    myInput.ProcessEvent(Key(SDLK_ESCAPE, false));
    myInput.EndFrame();
    myInput.EndFrame();
    // Escape held over two frame ends, then released: five lines in all, three action lines and
    // two axis lines.
    EXPECT_EQ(myLog.Filter("Action Pause").size() + myLog.Filter("Axis Pause").size(), 5u);
    EXPECT_EQ(myLog.Filter("Action Pause"), (Strings{ "Action Pause 1 0", "Action Pause 1 1", "Action Pause 0 2" }));
    EXPECT_EQ(myLog.Filter("Axis Pause"), (Strings{ "Axis Pause 1", "Axis Pause 1" }));
    // "UI Back" shares the key; the UI map is consulted first.
    EXPECT_EQ(myLog.lines.front(), "Action UI Back 1 0");
}

TEST_F(InputTest, PressedHeldReleasedOverFrames)
{
    struct Frame { const char* what; bool pressed, held, released, keyPressed, keyHeld, keyReleased; };
    const Frame frames[] = {
        { "press", true, true, false, true, true, false },
        { "hold", false, true, false, false, true, false },
        { "release", false, false, true, false, false, true },
        { "idle", false, false, false, false, false, false },
    };
    for (const Frame& f : frames)
    {
        // Escape's virtual key is 27, as the conversion test shows. Pressed and released are true
        // only in the frame of their event; held lasts from press to release.
        if (std::string(f.what) == "press") myInput.ProcessEvent(Key(SDLK_ESCAPE, true));
        if (std::string(f.what) == "release") myInput.ProcessEvent(Key(SDLK_ESCAPE, false));
        EXPECT_EQ(Input::IsActionPressed("Pause", 0.1f, -1.0f), f.pressed) << f.what;
        EXPECT_EQ(Input::IsActionHeld("Pause", 0.1f, -1.0f), f.held) << f.what;
        EXPECT_EQ(Input::IsActionReleased("Pause", 0.1f, -1.0f), f.released) << f.what;
        EXPECT_EQ(Input::IsKeyPressed(27), f.keyPressed) << f.what;
        EXPECT_EQ(Input::IsKeyHeld(27), f.keyHeld) << f.what;
        EXPECT_EQ(Input::IsKeyReleased(27), f.keyReleased) << f.what;
        myInput.EndFrame();
    }
}

TEST_F(InputTest, NegativeOneIsNotBelowMinusOne)
{
    myInput.ProcessEvent(Key(SDLK_s, true));
    EXPECT_FLOAT_EQ(Input::GetActionValue("UI Up"), -1.0f);
    // The -1 bound is strict: with S down, UI Up sits at exactly -1, which counts as neither held
    // nor pressed.
    EXPECT_FALSE(Input::IsActionHeld("UI Up", 0.1f, -1.0f));
    EXPECT_FALSE(Input::IsActionPressed("UI Up", 0.1f, -1.0f));
}

// Presses and releases queued before one update: each change of a key,
// button or action shows in a frame of its own, so a tap inside one frame is
// pressed in that frame and released in the next.
TEST(InputFrames, ChangesInsideOneFrameShowOneFrameEach)
{
    // Per frame: the events queued before its update ('d' down, 'u' up), then
    // what the update sees as pressed (P), held (H) and released (R).
    struct Frame { const char* events; const char* seen; };
    // In "release and press of a held key", the up-down in frame 1 shows only as released, and the
    // new press appears in the next frame.
    const struct { const char* name; std::vector<Frame> frames; } cases[] = {
        { "tap", { { "du", "PH" }, { "", "R" }, { "", "" } } },
        { "tap in each of two frames", { { "du", "PH" }, { "du", "R" }, { "", "PH" }, { "", "R" }, { "", "" } } },
        { "release and press of a held key", { { "d", "PH" }, { "ud", "R" }, { "", "PH" }, { "u", "R" } } },
        { "press, release, press", { { "dud", "PH" }, { "", "R" }, { "", "PH" }, { "u", "R" } } },
        // Changes beyond the few kept waiting go in pairs, oldest first.
        { "many taps in one frame", { { "dudududu", "PH" }, { "", "R" }, { "", "PH" }, { "", "R" }, { "", "" } } },
    };
    auto flags = [](bool aPressed, bool aHeld, bool aReleased) {
        return std::string(aPressed ? "P" : "") + (aHeld ? "H" : "") + (aReleased ? "R" : "");
    };
    struct Probe { const char* what; bool mouse; std::function<std::string(const Input&)> seen; };
    const Probe probes[] = {
        { "Escape key", false, [&](const Input&) { return flags(Input::IsKeyPressed(27), Input::IsKeyHeld(27), Input::IsKeyReleased(27)); } },
        { "Pause action", false, [&](const Input&) {
              return flags(Input::IsActionPressed("Pause", 0.1f, -1.0f), Input::IsActionHeld("Pause", 0.1f, -1.0f), Input::IsActionReleased("Pause", 0.1f, -1.0f)); } },
        // The mouse has no released query.
        { "left button", true, [&](const Input& aInput) { return flags(Input::IsMouseButtonPressed(1), aInput.IsMouseButtonHeld(1), false); } },
    };
    for (const auto& c : cases)
    {
        for (const Probe& probe : probes)
        {
            // A fresh input for each case and probe keeps changes still waiting from leaking into
            // the next run; the instance is cleared afterwards.
            Input input;
            input.AddInputMap(MakeGameplayInputMap());
            input.AddInputMap(MakeUIInputMap());
            Input::SetInstance(&input);
            for (std::size_t frame = 0; frame < c.frames.size(); ++frame)
            {
                for (const char* e = c.frames[frame].events; *e; ++e)
                {
                    // SDL mouse button 1 is queried as engine code 1 below.
                    input.ProcessEvent(probe.mouse ? MouseButton(1, *e == 'd') : Key(SDLK_ESCAPE, *e == 'd'));
                }
                std::string expected = c.frames[frame].seen;
                if (probe.mouse)
                {
                    // The mouse probe always passes false for released, so R is dropped from what
                    // it expects.
                    std::erase(expected, 'R');
                }
                EXPECT_EQ(probe.seen(input), expected) << c.name << ", " << probe.what << ", frame " << frame;
                input.EndFrame();
            }
            Input::SetInstance(nullptr);
        }
    }
}

TEST_F(InputTest, TapWithinOneFrameSendsBothPhasesAtOnce)
{
    // A press and release inside one frame log both phases at once, yet the value stays 1 until
    // EndFrame.
    myInput.ProcessEvent(Key(SDLK_SPACE, true));
    myInput.ProcessEvent(Key(SDLK_SPACE, false));
    EXPECT_EQ(myLog.Filter("Action Jump"), (Strings{ "Action Jump 1 0", "Action Jump 0 2" }));
    // The frame that saw the tap still moves the action's value.
    EXPECT_FLOAT_EQ(Input::GetActionValue("Jump"), 1.0f);
    myInput.EndFrame();
    EXPECT_FLOAT_EQ(Input::GetActionValue("Jump"), 0.0f);
}

TEST_F(InputTest, UnknownNamesAnswerNothingAndCreateNothing)
{
    // Unknown names and unused keys or buttons answer with defaults, and the frame end that
    // follows emits no events.
    EXPECT_EQ(Input::GetActionValue("NoSuchAction"), 0.0f);
    EXPECT_FALSE(Input::IsActionPressed("NoSuchAction", 0.1f, -1.0f));
    EXPECT_FALSE(Input::IsKeyHeld('Q'));
    EXPECT_FALSE(Input::IsMouseButtonPressed(1));
    EXPECT_FALSE(Input::IsGamepadConnected());
    myInput.EndFrame();
    EXPECT_TRUE(myLog.lines.empty());
}

TEST_F(InputTest, MousePositionTruncatesAndDeltaSumsTruncatedSteps)
{
    // Position truncates: 10.9 and 20.2 become 10 and 20.
    myInput.ProcessEvent(Motion(10.9f, 20.2f, 0.0f, 0.0f));
    EXPECT_EQ(Input::GetMousePosition(), (CommonUtilities::Vector2<int>{ 10, 20 }));
    // Ten steps of 0.6 each truncate to 0, so the delta stays 0 instead of reaching 6.
    for (int i = 0; i < 10; ++i)
    {
        myInput.ProcessEvent(Motion(10.0f, 20.0f, 0.6f, -0.6f));
    }
    EXPECT_EQ(Input::GetMouseDelta(), (CommonUtilities::Vector2<int>{ 0, 0 }));
    // 2.7 and -3.9 truncate toward zero to 2 and -3, and mouse motion reports the MouseButton
    // source.
    myInput.ProcessEvent(Motion(10.0f, 20.0f, 2.7f, -3.9f));
    EXPECT_EQ(Input::GetMouseDelta(), (CommonUtilities::Vector2<int>{ 2, -3 }));
    EXPECT_EQ(myInput.GetLastInputSource(), InputSource::MouseButton);
    // EndFrame resets the delta but keeps the position.
    myInput.EndFrame();
    EXPECT_EQ(Input::GetMouseDelta(), (CommonUtilities::Vector2<int>{ 0, 0 }));
    EXPECT_EQ(Input::GetMousePosition(), (CommonUtilities::Vector2<int>{ 10, 20 }));
}

TEST_F(InputTest, MouseButtonsUseEngineCodesInQueries)
{
    // The right button (SDL 3) is engine code 2 and drives "Aim".
    myInput.ProcessEvent(MouseButton(3, true));
    EXPECT_TRUE(Input::IsMouseButtonPressed(2));
    EXPECT_FALSE(Input::IsMouseButtonPressed(4));
    // The member IsMouseButtonHeld takes the SDL number 3, while the static IsMouseButtonPressed
    // above takes engine code 2.
    EXPECT_TRUE(myInput.IsMouseButtonHeld(3));
    EXPECT_FLOAT_EQ(Input::GetActionValue("Aim"), 1.0f);
    myInput.EndFrame();
    EXPECT_FALSE(Input::IsMouseButtonPressed(2));
}

TEST_F(InputTest, GamepadButtonsDriveBothMaps)
{
    PlatformEvent e;
    e.type = Type::GamepadButtonDown;
    e.button = SDL_CONTROLLER_BUTTON_A;
    // Button A is bound in both maps, so one press sets Jump and UI Confirm. ProcessEvent returns
    // true for it and false for the unbound button below.
    EXPECT_TRUE(myInput.ProcessEvent(e));
    EXPECT_FLOAT_EQ(Input::GetActionValue("Jump"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetActionValue("UI Confirm"), 1.0f);
    EXPECT_EQ(myInput.GetLastInputSource(), InputSource::GamepadButton);
    // An unbound button matches nothing.
    e.button = SDL_CONTROLLER_BUTTON_LEFTSTICK;
    EXPECT_FALSE(myInput.ProcessEvent(e));
}

TEST_F(InputTest, RemovalOfUnknownGamepadIsIgnored)
{
    PlatformEvent e;
    e.type = Type::GamepadRemoved;
    e.device = 42;
    // Removing device 42, which was never added, still returns true and leaves no gamepad
    // connected.
    EXPECT_TRUE(myInput.ProcessEvent(e));
    EXPECT_FALSE(Input::IsGamepadConnected());
}
