#pragma once
#include <cstdint>

namespace Korvel
{
    // The engine's interfaces speak Windows virtual-key codes; SDL speaks its
    // own keycodes. The two tables are deliberately not inverses of each
    // other (keypad digits and left/right modifiers differ).
    uint8_t SdlKeycodeToVirtualKey(int32_t aSdlKeycode);
    int32_t VirtualKeyToSdlKeycode(uint32_t aVirtualKey);
}
