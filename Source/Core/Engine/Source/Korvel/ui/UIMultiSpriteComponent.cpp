/*
 * Moves, creation and loading of a component that owns a list of sprites and an index choosing
 * which one is drawn. LoadFromJson builds each sprite from its record and appends it, and
 * GetActiveSprite turns the index into a sprite or null.
 */
#include <Korvel/ui/UIMultiSpriteComponent.h>

#include <Korvel/ui/UIJson.h>

#include <utility>

namespace Korvel
{
    UIMultiSpriteComponent::UIMultiSpriteComponent(UIMultiSpriteComponent&& aOther) noexcept
        : Component(std::move(aOther))
        , mySprites(std::move(aOther.mySprites))
        , myActiveIndex(aOther.myActiveIndex)
    {
        // A moved-from vector is only left valid, not certainly empty, so clearing it makes the
        // source hold no sprites.
        aOther.mySprites.clear();
    }

    UIMultiSpriteComponent& UIMultiSpriteComponent::operator=(UIMultiSpriteComponent&& aOther) noexcept
    {
        // Without this check, a self-move would clear the very sprites it had just kept.
        if (this != &aOther)
        {
            Component::operator=(std::move(aOther));
            mySprites = std::move(aOther.mySprites);
            aOther.mySprites.clear();
            myActiveIndex = aOther.myActiveIndex;
        }
        return *this;
    }

    void UIMultiSpriteComponent::OnCreate()
    {
        for (auto& sprite : mySprites)
        {
            sprite->OnCreate();
        }
    }

    UISpriteComponent* UIMultiSpriteComponent::GetActiveSprite()
    {
        // Negative indexes count as outside the list: with two sprites, both -1 and 2 give null.
        if (myActiveIndex < 0 || static_cast<size_t>(myActiveIndex) >= mySprites.size())
        {
            return nullptr;
        }
        return mySprites[static_cast<size_t>(myActiveIndex)].get();
    }

    void UIMultiSpriteComponent::LoadFromJson(UIMultiSpriteComponent& aComponent, const JsonValue& aEntry)
    {
        aComponent.myActiveIndex = UIJson::ReadInt(aEntry, "ActiveIndex", 0);
        if (!aEntry.IsObject())
        {
            return;
        }
        const auto sprites = aEntry.FindMember("Sprites");
        if (sprites == aEntry.MemberEnd() || !sprites->value.IsArray())
        {
            return;
        }
        for (const JsonValue& record : sprites->value.GetArray())
        {
            auto sprite = std::make_unique<UISpriteComponent>();
            // OnCreate comes before the read because running it afterwards would put the loaded
            // position, size and rectangle back to their defaults.
            sprite->OnCreate();
            UISpriteComponent::LoadFromJson(*sprite, record);
            aComponent.mySprites.push_back(std::move(sprite));
        }
    }
}
