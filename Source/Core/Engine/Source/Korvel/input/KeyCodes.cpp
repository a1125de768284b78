/*
 * Converts between SDL keycodes and virtual-key codes in both directions. Each function first
 * checks single keys in a switch, then checks ranges for digits, letters, keypad and function
 * keys, and returns a fixed value for anything unmapped.
 */
#include <Korvel/input/KeyCodes.h>

#include <SDL.h>

namespace Korvel
{
    uint8_t SdlKeycodeToVirtualKey(int32_t aSdlKeycode)
    {
        switch (aSdlKeycode)
        {
        // These five codes are equal in both code sets and are returned unchanged.
        case 8: case 9: case 13: case 27: case 32:
            return static_cast<uint8_t>(aSdlKeycode);
        case 127: return 46;
        case SDLK_INSERT: return 45;
        case SDLK_HOME: return 36;
        case SDLK_PAGEUP: return 33;
        case SDLK_END: return 35;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_RIGHT: return 39;
        case SDLK_LEFT: return 37;
        case SDLK_DOWN: return 40;
        case SDLK_UP: return 38;
        case SDLK_LCTRL: return 17;
        case SDLK_LSHIFT: return 16;
        case SDLK_LALT: return 18;
        case SDLK_RCTRL: return 163;
        case SDLK_RSHIFT: return 161;
        default: break;
        }
        if (aSdlKeycode >= '0' && aSdlKeycode <= '9')
        {
            return static_cast<uint8_t>(aSdlKeycode);
        }
        // SDL letter keycodes are lowercase characters and virtual keys are uppercase: 'q' (113)
        // becomes 113 - 97 + 65 = 81, which is 'Q'.
        if (aSdlKeycode >= 'a' && aSdlKeycode <= 'z')
        {
            return static_cast<uint8_t>(aSdlKeycode - 'a' + 'A');
        }
        if (aSdlKeycode >= SDLK_F1 && aSdlKeycode <= SDLK_F12)
        {
            // Function keys are offsets from 112: SDLK_F3 gives 112 + 2 = 114.
            return static_cast<uint8_t>(112 + (aSdlKeycode - SDLK_F1));
        }
        // Any keycode not matched above, keypad keys included, maps to 252.
        return 252;
    }

    int32_t VirtualKeyToSdlKeycode(uint32_t aVirtualKey)
    {
        // Only the low byte is looked at, so 0x141 is treated as 0x41, the letter A.
        const uint32_t code = aVirtualKey & 0xFFu;
        switch (code)
        {
        case 8: case 9: case 13: case 27: case 32:
            return static_cast<int32_t>(code);
        case 46: return 127;
        // Two virtual codes reach left shift and two reach left control. The reverse table gives
        // back only 16 and 17 for them.
        case 16: case 160: return SDLK_LSHIFT;
        case 161: return SDLK_RSHIFT;
        case 17: case 162: return SDLK_LCTRL;
        case 163: return SDLK_RCTRL;
        case 18: return SDLK_LALT;
        case 33: return SDLK_PAGEUP;
        case 34: return SDLK_PAGEDOWN;
        case 35: return SDLK_END;
        case 36: return SDLK_HOME;
        case 45: return SDLK_INSERT;
        case 37: return SDLK_LEFT;
        case 38: return SDLK_UP;
        case 39: return SDLK_RIGHT;
        case 40: return SDLK_DOWN;
        case 96: return SDLK_KP_0;
        default: break;
        }
        if (code >= 48 && code <= 57)
        {
            return static_cast<int32_t>(code);
        }
        if (code >= 65 && code <= 90)
        {
            return static_cast<int32_t>(code - 'A' + 'a');
        }
        // Code 96 is handled in the switch, and 97 to 105 map onto keypad 1 to 9: 100 gives
        // SDLK_KP_1 + 3.
        if (code >= 97 && code <= 105)
        {
            // SDL's keypad 1 to 9 are consecutive.
            return SDLK_KP_1 + static_cast<int32_t>(code - 97);
        }
        if (code >= 112 && code <= 123)
        {
            // F1 to F12 are consecutive in SDL too.
            return SDLK_F1 + static_cast<int32_t>(code - 112);
        }
        // Codes not matched above yield 0.
        return 0;
    }
}
