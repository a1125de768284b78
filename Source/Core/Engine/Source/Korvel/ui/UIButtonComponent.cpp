/*
 * Each Update reads the renderer's client size and this frame's mouse state, and HandlePointer
 * tests that state against the hit box. Enter and leave change myHovered, so each fires once per
 * crossing, while a press is reported on every frame the left button is pressed inside. Script
 * events and sounds go out only when the actor has a script component, but the returned Reaction
 * bits are set either way.
 */
#include <Korvel/ui/UIButtonComponent.h>

#include <Korvel/audio/AudioManager.h>
#include <Korvel/components/ScriptComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/input/Input.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/ui/UIJson.h>

#include <algorithm>

namespace Korvel
{
    namespace
    {
        constexpr uint8_t LeftMouseButton = 1;

        // The actor's script graphs hear about the button; without a script
        // component a button only keeps its hovered flag.
        bool HasScript(const Actor& aActor)
        {
            return aActor.HasComponent<ScriptComponent>();
        }

        void SendHovered(const Actor& aActor, bool aEntered)
        {
            ScriptComponent* script = aActor.GetComponent<ScriptComponent>();
            // The script component's own argument set carries the enter flag (true on entering,
            // false on leaving) into the hovered event.
            ScriptGraphArguments& arguments = script->GetArguments();
            arguments.Set<bool>(UIButtonComponent::EnterArgument, aEntered);
            script->TriggerEvent(UIButtonComponent::HoveredEvent, arguments);
        }

        void SendPress(const Actor& aActor)
        {
            // The press event carries an empty argument set.
            ScriptGraphArguments none;
            aActor.GetComponent<ScriptComponent>()->TriggerEvent(UIButtonComponent::PressEvent, none);
        }
    }

    UIPointerState UIPointerState::Read()
    {
        UIPointerState pointer;
        if (const Renderer* renderer = Renderer::Get())
        {
            const auto [width, height] = renderer->GetClientSize();
            // A negative size clamps to 0, which makes HandlePointer and Contains do nothing.
            pointer.clientWidth = static_cast<uint32_t>(std::max(width, 0));
            pointer.clientHeight = static_cast<uint32_t>(std::max(height, 0));
        }
        pointer.mouse = Input::GetMousePosition();
        pointer.leftPressed = Input::IsMouseButtonPressed(LeftMouseButton);
        return pointer;
    }

    void UIButtonComponent::LoadFromJson(UIButtonComponent& aComponent, const JsonValue& aEntry)
    {
        float box[4];
        // ReadRect fills the minimum corner and then the maximum. A missing "Hitbox" gives all
        // zeros, a box that the strict test in Contains never hits.
        UIJson::ReadRect(aEntry, "Hitbox", box);
        aComponent.myHitboxMin = { box[0], box[1] };
        aComponent.myHitboxMax = { box[2], box[3] };
    }

    void UIButtonComponent::Update(float aDeltaTime)
    {
        (void)aDeltaTime;
        HandlePointer(UIPointerState::Read());
    }

    bool UIButtonComponent::Contains(const UIPointerState& aPointer) const
    {
        if (aPointer.clientWidth == 0 || aPointer.clientHeight == 0)
        {
            return false;
        }
        const float width = static_cast<float>(aPointer.clientWidth);
        const float height = static_cast<float>(aPointer.clientHeight);
        // Pixels become normalised units with y flipped to point up. For example, in a 1920x1080
        // client the mouse at (960, 270) gives u = 0.5 and v = (1080 - 270) / 1080 = 0.75.
        const float u = static_cast<float>(aPointer.mouse.x) / width;
        const float v = (height - static_cast<float>(aPointer.mouse.y)) / height;
        return u > myHitboxMin.x && v > myHitboxMin.y && u < myHitboxMax.x && v < myHitboxMax.y;
    }

    uint8_t UIButtonComponent::HandlePointer(const UIPointerState& aPointer)
    {
        // A minimised window has no client area to point into.
        if (aPointer.clientWidth == 0 || aPointer.clientHeight == 0)
        {
            return None;
        }
        // A copy: the events may grow this pool and move the component.
        const Actor actor = GetActor();
        const bool inside = Contains(aPointer);
        uint8_t reaction = None;
        if (inside && !myHovered)
        {
            myHovered = true;
            reaction |= Entered;
            if (HasScript(actor))
            {
                SendHovered(actor, true);
                AudioManager::Get().PlayOneShot(HoverSound);
            }
        }
        else if (!inside && myHovered)
        {
            myHovered = false;
            reaction |= Left;
            if (HasScript(actor))
            {
                SendHovered(actor, false);
            }
        }
        // The press test runs after the hover test, so a frame that enters and clicks returns
        // Entered | Pressed = 5.
        if (aPointer.leftPressed && inside)
        {
            reaction |= Pressed;
            if (HasScript(actor))
            {
                SendPress(actor);
                AudioManager::Get().PlayOneShot(SelectSound);
            }
        }
        return reaction;
    }

    CommonUtilities::Vector2<float> UIButtonComponent::GetHoverLocation() const
    {
        return GetHoverLocation(UIPointerState::Read());
    }

    CommonUtilities::Vector2<float> UIButtonComponent::GetHoverLocation(const UIPointerState& aPointer) const
    {
        const float boxWidth = myHitboxMax.x - myHitboxMin.x;
        const float boxHeight = myHitboxMax.y - myHitboxMin.y;
        // Without a client area there is no mouse position to place, and the
        // divisions below would give infinities or NaN.
        if (boxWidth <= 0.0f || boxHeight <= 0.0f || aPointer.clientWidth == 0 || aPointer.clientHeight == 0)
        {
            return { 0.0f, 0.0f };
        }
        const float u = static_cast<float>(aPointer.mouse.x) / static_cast<float>(aPointer.clientWidth);
        const float v = 1.0f - static_cast<float>(aPointer.mouse.y) / static_cast<float>(aPointer.clientHeight);
        // With the box from (0.4, 0.7) to (0.6, 0.8) and u = 0.5, v = 0.75, the result is (0.1 /
        // 0.2, 0.05 / 0.1) = (0.5, 0.5).
        return { (u - myHitboxMin.x) / boxWidth, (v - myHitboxMin.y) / boxHeight };
    }
}
