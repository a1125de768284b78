#pragma once
#include <CommonUtilities/Hash.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel
{
    enum class InputSource : uint8_t
    {
        Keyboard = 0,
        MouseButton = 1,
        GamepadButton = 2,
        GamepadAxis = 3,
    };

    // code: an SDL keycode, SDL mouse button (1 left, 2 middle, 3 right),
    // SDL gamepad button or SDL gamepad axis, by source.
    struct InputBinding
    {
        InputSource source = InputSource::Keyboard;
        int32_t code = 0;
        float scale = 1.0f;
    };

    // A named set of bindings from action names to device inputs.
    class InputMap
    {
    public:
        using BindingTable = std::unordered_map<std::string, std::vector<InputBinding>, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

        explicit InputMap(std::string aName);

        void BindKey(const std::string& aAction, uint8_t aVirtualKey, float aScale);
        void BindKeyAxis(const std::string& aAction, uint8_t aPositiveKey, uint8_t aNegativeKey);
        void BindAxis(const std::string& aAction, InputBinding aPositive, InputBinding aNegative);
        // aButton in the engine's codes: 1 left, 2 right, 4 middle.
        void BindMouseButton(const std::string& aAction, uint8_t aButton, float aScale);
        void BindGamepadButton(const std::string& aAction, int aButton, float aScale);
        void BindGamepadAxis(const std::string& aAction, int aAxis, float aScale);

        const std::string& GetName() const { return myName; }
        const BindingTable& GetBindings() const { return myBindings; }

    private:
        std::string myName;
        BindingTable myBindings;
    };
}
