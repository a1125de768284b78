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
        using TextComponent::TextComponent;
        const char* GetName() const override { return "UITextComponent"; }

        // "Text", "Position" (pixels) and "ZOrder" into the text mesh.
        static void LoadFromJson(UITextComponent& aComponent, const JsonValue& aEntry);
    };
}
