/*
 * Builds a named table from action names to lists of device bindings. Each Bind call appends to
 * that action's list, so binding one action twice keeps both entries. Key bindings are stored as
 * SDL keycodes converted from virtual-key codes.
 */
#include <Korvel/input/InputMap.h>

#include <Korvel/input/KeyCodes.h>

namespace Korvel
{
    InputMap::InputMap(std::string aName) : myName(std::move(aName)) {}

    void InputMap::BindKey(const std::string& aAction, uint8_t aVirtualKey, float aScale)
    {
        myBindings[aAction].push_back({ InputSource::Keyboard, VirtualKeyToSdlKeycode(aVirtualKey), aScale });
    }

    void InputMap::BindKeyAxis(const std::string& aAction, uint8_t aPositiveKey, uint8_t aNegativeKey)
    {
        BindAxis(aAction,
            { InputSource::Keyboard, VirtualKeyToSdlKeycode(aPositiveKey), 1.0f },
            { InputSource::Keyboard, VirtualKeyToSdlKeycode(aNegativeKey), 1.0f });
    }

    // Whatever scales the two bindings carry, the first is stored at +1 and the second at -1.
    // BindKeyAxis's two 1.0f scales therefore end up as +1 for the positive key and -1 for the
    // negative key.
    void InputMap::BindAxis(const std::string& aAction, InputBinding aPositive, InputBinding aNegative)
    {
        aPositive.scale = 1.0f;
        aNegative.scale = -1.0f;
        auto& list = myBindings[aAction];
        list.push_back(aPositive);
        list.push_back(aNegative);
    }

    void InputMap::BindMouseButton(const std::string& aAction, uint8_t aButton, float aScale)
    {
        // Engine codes 1, 2 and 4 become SDL buttons 1, 3 and 2. Any other value, including a
        // combination such as 3, is stored with code 0.
        int32_t sdlButton = 0;
        switch (aButton)
        {
        case 1: sdlButton = 1; break;
        case 2: sdlButton = 3; break;
        case 4: sdlButton = 2; break;
        default: break;
        }
        myBindings[aAction].push_back({ InputSource::MouseButton, sdlButton, aScale });
    }

    void InputMap::BindGamepadButton(const std::string& aAction, int aButton, float aScale)
    {
        myBindings[aAction].push_back({ InputSource::GamepadButton, aButton, aScale });
    }

    void InputMap::BindGamepadAxis(const std::string& aAction, int aAxis, float aScale)
    {
        myBindings[aAction].push_back({ InputSource::GamepadAxis, aAxis, aScale });
    }
}
