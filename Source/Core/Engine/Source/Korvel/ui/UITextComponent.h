#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ui/TextComponent.h>

namespace Korvel
{
    // Screen text of a canvas element; its text mesh is named
    // "<element name> text" when added with Actor::AddUIText.
    class UITextComponent : public TextComponent
    {
    public:
        // Canvases are laid out for a screen of this many pixels: their text
        // positions are its pixels, and the texts scale from it with the
        // output as the sprites' screen units do.
        static constexpr float LayoutWidth = 1920.0f;
        static constexpr float LayoutHeight = 1080.0f;

        using TextComponent::TextComponent;
        const char* GetName() const override { return "UITextComponent"; }

        // "Text", "Position" (layout pixels) and "ZOrder" into the text
        // mesh, and "Anchor" when present: the point of the text's block that
        // lies at the position (see TextMesh::SetAnchor).
        static void LoadFromJson(UITextComponent& aComponent, const JsonValue& aEntry);
    };
}
