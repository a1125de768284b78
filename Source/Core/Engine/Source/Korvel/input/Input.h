#pragma once
#include <Korvel/core/Event.h>
#include <Korvel/input/InputMap.h>
#include <Korvel/input/PlatformEvent.h>
#include <CommonUtilities/Hash.h>

#include <CommonUtilities/Vector2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _SDL_GameController;

namespace Korvel
{
    // The keyboard, mouse and gamepad state, and the actions the input maps
    // make of it. The window feeds it every device event and closes its frame;
    // game code polls the static queries, which read the process-wide
    // instance (the one the window made current). Main thread only.
    class Input
    {
    public:
        Input();
        ~Input();
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

        // The instance the static queries read; null for none.
        static void SetInstance(Input* aInput);
        static Input* GetInstance();

        // Where ActionEvents and AxisEvents go (the application's OnEvent).
        void SetEventCallback(EventCallback aCallback) { myEventCallback = std::move(aCallback); }

        void AddInputMap(std::shared_ptr<InputMap> aMap);
        const std::vector<std::shared_ptr<InputMap>>& GetInputMaps() const { return myInputMaps; }

        // True when a binding matched or a gamepad arrived or left.
        bool ProcessEvent(const SDL_Event& aEvent);
        bool ProcessEvent(const PlatformEvent& aEvent);
        void EndFrame();

        static float GetActionValue(std::string_view aAction);
        static bool IsActionPressed(std::string_view aAction, float aAbove, float aBelow);
        static bool IsActionHeld(std::string_view aAction, float aAbove, float aBelow);
        static bool IsActionReleased(std::string_view aAction, float aAbove, float aBelow);

        static bool IsKeyPressed(uint8_t aVirtualKey);
        static bool IsKeyHeld(uint8_t aVirtualKey);
        static bool IsKeyReleased(uint8_t aVirtualKey);
        // aButton in the engine's codes: 1 left, 2 right, 4 middle.
        static bool IsMouseButtonPressed(uint8_t aButton);

        static CommonUtilities::Vector2<int> GetMousePosition();
        static CommonUtilities::Vector2<int> GetMouseDelta();
        static bool IsGamepadConnected();

        bool IsMouseButtonHeld(uint32_t aSdlButton) const;
        InputSource GetLastInputSource() const { return myLastInputSource; }

    private:
        // A frame sees at most one change of each key, button and action:
        // later changes wait for the frames after it, one a frame. So a press
        // and its release inside one frame show as pressed in that frame and
        // released in the next, rather than not at all.
        struct ButtonState
        {
            bool down = false;    // as this frame sees it
            bool wasDown = false; // as the last frame saw it
            uint8_t waiting = 0;  // changes after "down" not yet shown
        };
        struct ActionValue
        {
            float value = 0.0f;    // as this frame sees it
            float previous = 0.0f; // as the last frame saw it
            // Values after "value" not yet shown, each of the other activity
            // than the one before it; the last is the bindings' latest.
            std::vector<float> waiting;
            float Latest() const { return waiting.empty() ? value : waiting.back(); }
        };

        static void SetButton(ButtonState& aState, bool aDown);
        static void EndButtonFrame(ButtonState& aState);
        static void SetActionValue(ActionValue& aEntry, float aValue);
        struct MatchedBinding
        {
            std::string action;
            float scale;
        };

        void Send(Event& aEvent);

        std::vector<std::shared_ptr<InputMap>> myInputMaps;
        std::unordered_map<uint32_t, ButtonState> myKeyStates;
        std::unordered_map<uint32_t, ButtonState> myMouseButtonStates;
        std::unordered_map<std::string, ActionValue, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myActionValues;
        std::vector<MatchedBinding> myMatchedBindings;
        std::map<int32_t, _SDL_GameController*> myGamepads;
        std::map<int32_t, ButtonState> myGamepadButtonStates;
        std::map<int32_t, float> myGamepadAxisValues;
        InputSource myLastInputSource = InputSource::Keyboard;
        CommonUtilities::Vector2<int> myMousePosition{};
        CommonUtilities::Vector2<int> myMouseDelta{};
        int myWheel = 0;
        EventCallback myEventCallback;
    };
}
