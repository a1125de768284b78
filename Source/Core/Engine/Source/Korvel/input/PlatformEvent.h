#pragma once
#include <cstdint>

union SDL_Event;

namespace Korvel
{
    // One device or window event as the input state and the window consume
    // it. SDL2 reports mouse positions and motions as integers; this record
    // carries them as floats so that sources with sub-pixel precision keep
    // their fractions until the engine truncates them.
    struct PlatformEvent
    {
        enum class Type : uint8_t
        {
            None,
            Quit,
            WindowResized,
            KeyDown,
            KeyUp,
            MouseMotion,
            MouseButtonDown,
            MouseButtonUp,
            MouseWheel,
            GamepadAdded,
            GamepadRemoved,
            GamepadButtonDown,
            GamepadButtonUp,
            GamepadAxisMotion,
        };

        Type type = Type::None;
        int32_t keycode = 0;     // SDL keycode (key events)
        bool repeat = false;     // key auto-repeat
        uint32_t button = 0;     // SDL mouse button, or SDL gamepad button
        float x = 0.0f;          // mouse position in window coordinates
        float y = 0.0f;
        float xRelative = 0.0f;  // mouse motion since the previous motion
        float yRelative = 0.0f;
        float wheelY = 0.0f;     // vertical wheel amount
        int32_t device = 0;      // gamepad added: device index; other gamepad events: joystick id
        int32_t axis = 0;        // SDL gamepad axis
        int16_t axisValue = 0;   // raw signed 16-bit axis value
    };

    // Translates an SDL2 event; kinds the engine does not use become None.
    PlatformEvent TranslateSdlEvent(const SDL_Event& aEvent);
}
