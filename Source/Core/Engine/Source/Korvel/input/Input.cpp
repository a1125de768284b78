#include <Korvel/input/Input.h>

#include <Korvel/core/InputEvents.h>
#include <Korvel/input/KeyCodes.h>

#include <SDL.h>

#include <cmath>

namespace Korvel
{
    namespace
    {
        Input* sInstance = nullptr;

        constexpr float ActiveThreshold = 0.01f;
        constexpr float DeadZone = 0.15f;

        bool IsActive(float aValue) { return std::fabs(aValue) > ActiveThreshold; }

        bool InRange(float aValue, float aAbove, float aBelow) { return aValue > aAbove || aValue < aBelow; }

        int Truncate(float aValue) { return static_cast<int>(aValue); }

        uint32_t EngineToSdlMouseButton(uint8_t aButton)
        {
            switch (aButton)
            {
            case 1: return 1;
            case 2: return 3;
            case 4: return 2;
            default: return 0;
            }
        }
    }

    Input::Input()
    {
        myInputMaps.reserve(4);
    }

    Input::~Input()
    {
        // Gamepads are not closed here: the window shuts SDL down right
        // after, which closes them.
        if (sInstance == this)
        {
            sInstance = nullptr;
        }
    }

    void Input::SetInstance(Input* aInput) { sInstance = aInput; }
    Input* Input::GetInstance() { return sInstance; }

    void Input::AddInputMap(std::shared_ptr<InputMap> aMap)
    {
        if (aMap)
        {
            myInputMaps.push_back(std::move(aMap));
        }
    }

    void Input::Send(Event& aEvent)
    {
        if (myEventCallback)
        {
            myEventCallback(aEvent);
        }
    }

    bool Input::ProcessEvent(const SDL_Event& aEvent)
    {
        return ProcessEvent(TranslateSdlEvent(aEvent));
    }

    bool Input::ProcessEvent(const PlatformEvent& aEvent)
    {
        using Type = PlatformEvent::Type;
        switch (aEvent.type)
        {
        case Type::GamepadAdded:
        {
            SDL_GameController* gamepad = SDL_GameControllerOpen(aEvent.device);
            if (gamepad)
            {
                const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad));
                auto [it, inserted] = myGamepads.emplace(id, gamepad);
                if (!inserted)
                {
                    // Already open: SDL handed out the same handle again with
                    // one more reference, which is given back.
                    SDL_GameControllerClose(gamepad);
                }
            }
            return true;
        }
        case Type::GamepadRemoved:
        {
            auto it = myGamepads.find(aEvent.device);
            if (it != myGamepads.end())
            {
                SDL_GameControllerClose(it->second);
                myGamepads.erase(it);
            }
            return true;
        }
        case Type::MouseMotion:
            myMousePosition = { Truncate(aEvent.x), Truncate(aEvent.y) };
            myMouseDelta.x += Truncate(aEvent.xRelative);
            myMouseDelta.y += Truncate(aEvent.yRelative);
            myLastInputSource = InputSource::MouseButton;
            return false;
        case Type::MouseWheel:
            myWheel += Truncate(aEvent.wheelY);
            myLastInputSource = InputSource::MouseButton;
            return false;
        default:
            break;
        }

        InputSource source;
        int32_t code;
        bool down;
        float amount = 0.0f;
        switch (aEvent.type)
        {
        case Type::KeyDown:
        case Type::KeyUp:
            source = InputSource::Keyboard;
            code = aEvent.keycode;
            down = aEvent.type == Type::KeyDown;
            break;
        case Type::MouseButtonDown:
        case Type::MouseButtonUp:
            source = InputSource::MouseButton;
            code = static_cast<int32_t>(aEvent.button);
            down = aEvent.type == Type::MouseButtonDown;
            break;
        case Type::GamepadButtonDown:
        case Type::GamepadButtonUp:
            source = InputSource::GamepadButton;
            code = static_cast<int32_t>(aEvent.button);
            down = aEvent.type == Type::GamepadButtonDown;
            break;
        case Type::GamepadAxisMotion:
        {
            source = InputSource::GamepadAxis;
            code = aEvent.axis;
            const float raw = static_cast<float>(aEvent.axisValue);
            amount = aEvent.axisValue <= 0 ? raw / 32768.0f : raw / 32767.0f;
            if (std::fabs(amount) < DeadZone)
            {
                amount = 0.0f;
            }
            down = std::fabs(amount) > 0.0f;
            break;
        }
        default:
            return false;
        }

        myLastInputSource = source;

        switch (source)
        {
        case InputSource::Keyboard: SetButton(myKeyStates[static_cast<uint32_t>(code)], down); break;
        case InputSource::MouseButton: SetButton(myMouseButtonStates[static_cast<uint32_t>(code)], down); break;
        case InputSource::GamepadButton: SetButton(myGamepadButtonStates[code], down); break;
        case InputSource::GamepadAxis: myGamepadAxisValues[code] = amount; break;
        }

        bool matched = false;
        // The map added last is consulted first; a match does not stop the
        // event from reaching the maps below.
        for (auto mapIt = myInputMaps.rbegin(); mapIt != myInputMaps.rend(); ++mapIt)
        {
            myMatchedBindings.clear();
            for (const auto& [action, bindings] : (*mapIt)->GetBindings())
            {
                for (const InputBinding& binding : bindings)
                {
                    if (binding.source == source && binding.code == code)
                    {
                        myMatchedBindings.push_back({ action, binding.scale });
                    }
                }
            }
            matched = matched || !myMatchedBindings.empty();

            for (const MatchedBinding& match : myMatchedBindings)
            {
                ActionValue& entry = myActionValues[match.action];
                const float before = entry.Latest();
                float after = before;
                if (source == InputSource::GamepadAxis)
                {
                    after = amount * match.scale;
                }
                else if (down)
                {
                    after = match.scale;
                }
                else if (before == match.scale)
                {
                    // Only the binding that set the value clears it.
                    after = 0.0f;
                }
                SetActionValue(entry, after);
                const bool wasActive = IsActive(before);
                const bool active = IsActive(after);
                if (active != wasActive)
                {
                    ActionEvent event(match.action, after, active ? 0 : 2);
                    Send(event);
                }
            }
        }
        return matched;
    }

    namespace
    {
        // Changes kept waiting beyond this many are dropped in pairs (a press
        // with its release), oldest first.
        constexpr std::size_t MaxWaitingChanges = 4;
    }

    void Input::SetButton(ButtonState& aState, bool aDown)
    {
        const bool latest = aState.down != ((aState.waiting & 1) != 0);
        if (aDown == latest)
        {
            return;
        }
        if (aState.waiting == 0 && aState.down == aState.wasDown)
        {
            aState.down = aDown;
            return;
        }
        ++aState.waiting;
        if (aState.waiting > MaxWaitingChanges)
        {
            aState.waiting -= 2;
        }
    }

    void Input::EndButtonFrame(ButtonState& aState)
    {
        aState.wasDown = aState.down;
        if (aState.waiting > 0)
        {
            aState.down = !aState.down;
            --aState.waiting;
        }
    }

    void Input::SetActionValue(ActionValue& aEntry, float aValue)
    {
        if (aEntry.waiting.empty())
        {
            // Shown at once unless it would undo this frame's own change.
            const bool changedThisFrame = IsActive(aEntry.value) != IsActive(aEntry.previous);
            if (!changedThisFrame || IsActive(aValue) == IsActive(aEntry.value))
            {
                aEntry.value = aValue;
                return;
            }
        }
        else if (IsActive(aValue) == IsActive(aEntry.waiting.back()))
        {
            aEntry.waiting.back() = aValue;
            return;
        }
        aEntry.waiting.push_back(aValue);
        if (aEntry.waiting.size() > MaxWaitingChanges)
        {
            aEntry.waiting.erase(aEntry.waiting.begin(), aEntry.waiting.begin() + 2);
        }
    }

    void Input::EndFrame()
    {
        for (auto& [action, entry] : myActionValues)
        {
            if (IsActive(entry.value))
            {
                if (IsActive(entry.previous))
                {
                    ActionEvent event(action, entry.value, 1);
                    Send(event);
                }
                AxisEvent axis(action, entry.value);
                Send(axis);
            }
            entry.previous = entry.value;
            if (!entry.waiting.empty())
            {
                entry.value = entry.waiting.front();
                entry.waiting.erase(entry.waiting.begin());
            }
        }
        for (auto& [code, state] : myKeyStates)
        {
            EndButtonFrame(state);
        }
        for (auto& [code, state] : myMouseButtonStates)
        {
            EndButtonFrame(state);
        }
        for (auto& [code, state] : myGamepadButtonStates)
        {
            EndButtonFrame(state);
        }
        myMouseDelta = { 0, 0 };
        myWheel = 0;
    }

    float Input::GetActionValue(std::string_view aAction)
    {
        if (!sInstance)
        {
            return 0.0f;
        }
        auto it = sInstance->myActionValues.find(aAction);
        return it != sInstance->myActionValues.end() ? it->second.value : 0.0f;
    }

    bool Input::IsActionPressed(std::string_view aAction, float aAbove, float aBelow)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myActionValues.find(aAction);
        return it != sInstance->myActionValues.end() && InRange(it->second.value, aAbove, aBelow) && !InRange(it->second.previous, aAbove, aBelow);
    }

    bool Input::IsActionHeld(std::string_view aAction, float aAbove, float aBelow)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myActionValues.find(aAction);
        return it != sInstance->myActionValues.end() && InRange(it->second.value, aAbove, aBelow);
    }

    bool Input::IsActionReleased(std::string_view aAction, float aAbove, float aBelow)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myActionValues.find(aAction);
        return it != sInstance->myActionValues.end() && !InRange(it->second.value, aAbove, aBelow) && InRange(it->second.previous, aAbove, aBelow);
    }

    bool Input::IsKeyPressed(uint8_t aVirtualKey)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myKeyStates.find(static_cast<uint32_t>(VirtualKeyToSdlKeycode(aVirtualKey)));
        return it != sInstance->myKeyStates.end() && it->second.down && !it->second.wasDown;
    }

    bool Input::IsKeyHeld(uint8_t aVirtualKey)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myKeyStates.find(static_cast<uint32_t>(VirtualKeyToSdlKeycode(aVirtualKey)));
        return it != sInstance->myKeyStates.end() && it->second.down;
    }

    bool Input::IsKeyReleased(uint8_t aVirtualKey)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myKeyStates.find(static_cast<uint32_t>(VirtualKeyToSdlKeycode(aVirtualKey)));
        return it != sInstance->myKeyStates.end() && !it->second.down && it->second.wasDown;
    }

    bool Input::IsMouseButtonPressed(uint8_t aButton)
    {
        if (!sInstance)
        {
            return false;
        }
        auto it = sInstance->myMouseButtonStates.find(EngineToSdlMouseButton(aButton));
        return it != sInstance->myMouseButtonStates.end() && it->second.down && !it->second.wasDown;
    }

    bool Input::IsMouseButtonHeld(uint32_t aSdlButton) const
    {
        auto it = myMouseButtonStates.find(aSdlButton);
        return it != myMouseButtonStates.end() && it->second.down;
    }

    CommonUtilities::Vector2<int> Input::GetMousePosition()
    {
        return sInstance ? sInstance->myMousePosition : CommonUtilities::Vector2<int>{};
    }

    CommonUtilities::Vector2<int> Input::GetMouseDelta()
    {
        return sInstance ? sInstance->myMouseDelta : CommonUtilities::Vector2<int>{};
    }

    bool Input::IsGamepadConnected()
    {
        return sInstance && !sInstance->myGamepads.empty();
    }
}
