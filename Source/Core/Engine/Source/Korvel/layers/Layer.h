#pragma once
#include <string_view>

namespace Korvel
{
    struct Event;
    class RenderQueue;

    // Base of every layer on the layer stack. Attach and detach are driven
    // by the stack; the per-frame hooks default to doing nothing.
    class Layer
    {
    public:
        virtual ~Layer() = default;
        virtual void OnAttach() {}
        virtual std::string_view GetName() const = 0;
        virtual void OnEvent(Event& aEvent) { (void)aEvent; }
        virtual void OnUpdate(float aDeltaTime) { (void)aDeltaTime; }
        virtual void OnLateUpdate(float aDeltaTime) { (void)aDeltaTime; }
        virtual void OnRender(RenderQueue& aQueue) { (void)aQueue; }
        virtual void OnDetach() {}
    };
}
