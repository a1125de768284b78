#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/ui/UISpriteComponent.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel
{
    // A set of sprites of which the one at the active index is drawn (an
    // index outside the list draws none). The sprites belong to this
    // component alone, not to any actor or pool: a move hands them over and
    // leaves the moved-from component with none, so the pool's moves never
    // share or lose them.
    class UIMultiSpriteComponent : public Component
    {
    public:
        UIMultiSpriteComponent() = default;
        ~UIMultiSpriteComponent() override = default;
        UIMultiSpriteComponent(UIMultiSpriteComponent&& aOther) noexcept;
        UIMultiSpriteComponent& operator=(UIMultiSpriteComponent&& aOther) noexcept;
        UIMultiSpriteComponent(const UIMultiSpriteComponent&) = delete;
        UIMultiSpriteComponent& operator=(const UIMultiSpriteComponent&) = delete;

        // Runs OnCreate of every owned sprite.
        void OnCreate() override;
        const char* GetName() const override { return "UIMultiSpriteComponent"; }

        // Appends the record's "Sprites" behind those already owned.
        static void LoadFromJson(UIMultiSpriteComponent& aComponent, const JsonValue& aEntry);

        int32_t GetActiveIndex() const { return myActiveIndex; }
        void SetActiveIndex(int32_t aIndex) { myActiveIndex = aIndex; }
        size_t GetSpriteCount() const { return mySprites.size(); }
        UISpriteComponent* GetSprite(size_t aIndex) { return aIndex < mySprites.size() ? mySprites[aIndex].get() : nullptr; }
        // The sprite to draw, or null when the active index is outside the list.
        UISpriteComponent* GetActiveSprite();

    private:
        std::vector<std::unique_ptr<UISpriteComponent>> mySprites;
        int32_t myActiveIndex = 0;
    };
}
