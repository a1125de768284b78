#pragma once
#include <Korvel/core/Event.h>

#include <cstdint>
#include <string>

namespace Korvel
{
    // Keys are Windows virtual-key codes; mouse buttons are 1 left, 2 right,
    // 4 middle and 252 for any other button.
    struct KeyDownEvent : EventBase<KeyDownEvent>
    {
        explicit KeyDownEvent(uint8_t aKey) : key(aKey) {}
        std::string ToString() const override { return "KeyDownEvent: " + std::to_string(key); }
        uint8_t key;
    };

    struct KeyPressedEvent : EventBase<KeyPressedEvent>
    {
        explicit KeyPressedEvent(uint8_t aKey) : key(aKey) {}
        std::string ToString() const override { return "KeyPressedEvent: " + std::to_string(key); }
        uint8_t key;
    };

    struct KeyReleasedEvent : EventBase<KeyReleasedEvent>
    {
        explicit KeyReleasedEvent(uint8_t aKey) : key(aKey) {}
        std::string ToString() const override { return "KeyReleasedEvent: " + std::to_string(key); }
        uint8_t key;
    };

    struct MouseMoveEvent : EventBase<MouseMoveEvent>
    {
        MouseMoveEvent(int32_t aX, int32_t aY) : x(aX), y(aY) {}
        std::string ToString() const override { return "MouseMoveEvent: " + std::to_string(x) + ", " + std::to_string(y); }
        int32_t x;
        int32_t y;
    };

    struct WindowResizeEvent : EventBase<WindowResizeEvent>
    {
        WindowResizeEvent(int32_t aWidth, int32_t aHeight) : width(aWidth), height(aHeight) {}
        int32_t width;
        int32_t height;
    };

    // phase: 0 the action became active, 1 still active at the end of a frame,
    // 2 it stopped being active.
    struct ActionEvent : EventBase<ActionEvent>
    {
        ActionEvent(std::string aAction, float aValue, uint8_t aPhase) : action(std::move(aAction)), value(aValue), phase(aPhase) {}
        std::string action;
        float value;
        uint8_t phase;
    };

    struct AxisEvent : EventBase<AxisEvent>
    {
        AxisEvent(std::string aAction, float aValue) : action(std::move(aAction)), value(aValue) {}
        std::string action;
        float value;
    };

    // Raised by an animation component for each event frame its clip passes
    // (SendAnimationEvent); the game layer takes it.
    struct AnimationEvent : EventBase<AnimationEvent>
    {
        explicit AnimationEvent(std::string aName) : name(std::move(aName)) {}
        std::string ToString() const override { return name; }
        std::string name;
    };
}
