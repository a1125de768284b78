/*
 * Creates canvas element actors and the Actor helpers that add each UI component. A button added
 * to an actor that already has a sprite takes its hit box from the sprite's rectangle. A text
 * component gets a mesh name built from the actor's name.
 */
#include <Korvel/ui/UIElements.h>

#include <fmt/format.h>

namespace Korvel
{
    Actor CreateUIElementActor(Scene& aScene, std::string_view aName)
    {
        Actor actor = aScene.CreateActorWithoutTransform(aName);
        actor.AddComponent<UIDisplayNameComponent>();
        return actor;
    }

    UISpriteComponent* Actor::AddUISprite() const
    {
        return AddComponent<UISpriteComponent>();
    }

    UIButtonComponent* Actor::AddUIButton() const
    {
        UIButtonComponent* button = AddComponent<UIButtonComponent>();
        if (HasComponent<UISpriteComponent>())
        {
            const Sprite& sprite = GetComponent<UISpriteComponent>()->GetSprite();
            // The box spans the sprite's size, placed by the pivot. For example, position (0.5,
            // 0.5), size (0.2, 0.1) and pivot (0.5, 0.5) give a minimum of (0.4, 0.45) and a
            // maximum of (0.6, 0.55).
            const CommonUtilities::Vector2<float> min{ sprite.myPosition.x + (sprite.myPivot.x - 1.0f) * sprite.mySize.x,
                                                       sprite.myPosition.y + (sprite.myPivot.y - 1.0f) * sprite.mySize.y };
            const CommonUtilities::Vector2<float> max{ sprite.myPosition.x + sprite.myPivot.x * sprite.mySize.x,
                                                       sprite.myPosition.y + sprite.myPivot.y * sprite.mySize.y };
            button->SetHitbox(min, max);
        }
        return button;
    }

    UITextComponent* Actor::AddUIText() const
    {
        UITextComponent* text = AddComponent<UITextComponent>();
        // An actor named "Play" gets the mesh name "Play text".
        text->GetText().SetName(fmt::format("{} text", myScene->GetActorName(myID)));
        return text;
    }

    UISliderComponent* Actor::AddUISlider() const
    {
        return AddComponent<UISliderComponent>();
    }

    UIConditionalSpriteComponent* Actor::AddUIConditionalSprite() const
    {
        return AddComponent<UIConditionalSpriteComponent>();
    }
}
