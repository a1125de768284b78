#pragma once
#include <functional>
#include <string>
#include <typeinfo>

namespace Korvel
{
    // Identifies an event class: the address of a static object that belongs
    // to exactly one class, so equal tags mean equal classes.
    using EventType = const void*;

    struct Event
    {
        bool handled = false;

        virtual ~Event() = default;
        virtual const char* GetName() const = 0;
        virtual std::string ToString() const { return GetName(); }
        virtual EventType GetEventType() const = 0;
    };

    template <typename T>
    struct EventBase : Event
    {
        static EventType GetStaticType()
        {
            static const char tag = 0;
            return &tag;
        }

        const char* GetName() const override { return typeid(T).name(); }
        EventType GetEventType() const override { return GetStaticType(); }
    };

    // Hands the event to the handler (a callable taking T&, returning bool,
    // e.g. std::function<bool(T&)>) when it is of class T and nobody has
    // handled it yet; the handler's result becomes the handled flag.
    template <typename T, typename F>
    void DispatchEvent(Event& aEvent, F&& aHandler)
    {
        if (aEvent.GetEventType() != EventBase<T>::GetStaticType() || aEvent.handled)
        {
            return;
        }
        aEvent.handled = static_cast<bool>(aHandler(static_cast<T&>(aEvent)));
    }

    using EventCallback = std::function<void(Event&)>;
}
