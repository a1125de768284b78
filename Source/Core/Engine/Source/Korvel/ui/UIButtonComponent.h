#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Vector2.h>

#include <cstdint>

namespace Korvel
{
    // What a button sees of the pointer in one frame: the client size in
    // pixels, the mouse in client pixels from the top left, and whether the
    // left button went down this frame.
    struct UIPointerState
    {
        uint32_t clientWidth = 0;
        uint32_t clientHeight = 0;
        CommonUtilities::Vector2<int> mouse{};
        bool leftPressed = false;

        // The renderer's client size and the input state of this frame.
        static UIPointerState Read();
    };

    // A rectangle of the screen (normalised units, origin bottom left, y up)
    // that tells its actor's script graphs when the cursor enters or leaves
    // it and when the left button is pressed inside it, with the menu sounds.
    class UIButtonComponent : public Component
    {
    public:
        // What one frame of pointer handling found.
        enum Reaction : uint8_t
        {
            None = 0,
            Entered = 1,
            Left = 2,
            Pressed = 4,
        };

        static constexpr const char* EnterArgument = "UI Button Enter";
        static constexpr const char* HoveredEvent = "UIButtonHovered";
        static constexpr const char* PressEvent = "UIButtonPress";
        static constexpr const char* HoverSound = "event:/MenuHover";
        static constexpr const char* SelectSound = "event:/MenuSelect";

        void OnCreate() override { myHovered = false; }
        // Hover and press against this frame's pointer.
        void Update(float aDeltaTime) override;
        const char* GetName() const override { return "UIButtonComponent"; }

        static void LoadFromJson(UIButtonComponent& aComponent, const JsonValue& aEntry);

        // One frame of hover and press for a given pointer; returns the
        // Reaction bits. A zero client size does nothing.
        uint8_t HandlePointer(const UIPointerState& aPointer);
        // Strictly inside the box: its edges belong to no button.
        bool Contains(const UIPointerState& aPointer) const;

        // The mouse inside the hit box: 0 at its left and bottom edges, 1 at
        // its right and top, unclamped. (0, 0) for a box without area, and
        // for a client area without size.
        CommonUtilities::Vector2<float> GetHoverLocation() const;
        CommonUtilities::Vector2<float> GetHoverLocation(const UIPointerState& aPointer) const;

        bool IsHovered() const { return myHovered; }
        CommonUtilities::Vector2<float> GetHitboxMin() const { return myHitboxMin; }
        CommonUtilities::Vector2<float> GetHitboxMax() const { return myHitboxMax; }
        void SetHitbox(const CommonUtilities::Vector2<float>& aMin, const CommonUtilities::Vector2<float>& aMax)
        {
            myHitboxMin = aMin;
            myHitboxMax = aMax;
        }

    private:
        bool myHovered = false;
        CommonUtilities::Vector2<float> myHitboxMin{};
        CommonUtilities::Vector2<float> myHitboxMax{};
    };
}
