// Readers and hooks of the small UI components.
#include <Korvel/ecs/Scene.h>
#include <Korvel/ui/UIDisplayNameComponent.h>
#include <Korvel/ui/UIJson.h>
#include <Korvel/ui/UISliderComponent.h>
#include <Korvel/ui/UITextComponent.h>

namespace Korvel
{
    void UISliderComponent::LoadFromJson(UISliderComponent& aComponent, const JsonValue& aEntry)
    {
        // ReadFloat gives 0 for a missing "Progress", so a record without it yields an empty
        // slider rather than the 1.0 that OnCreate sets.
        aComponent.myProgress = UIJson::ReadFloat(aEntry, "Progress");
        aComponent.mySliderSpriteIndex = UIJson::ReadInt(aEntry, "SliderSpriteIndex", 0);
    }

    void UIDisplayNameComponent::OnCreate()
    {
        const Actor& actor = GetActor();
        if (actor.GetScene() != nullptr)
        {
            // The name is looked up once, at creation; an actor without a scene leaves it as it
            // was.
            myName = actor.GetScene()->GetActorName(actor.GetID());
        }
    }

    void UITextComponent::LoadFromJson(UITextComponent& aComponent, const JsonValue& aEntry)
    {
        TextMesh& text = aComponent.GetText();
        text.SetText(UIJson::ReadString(aEntry, "Text"));
        const CommonUtilities::Vector2<float> position = UIJson::ReadVector2(aEntry, "Position");
        text.SetPosition(position.x, position.y);
        text.SetZOrder(static_cast<float>(UIJson::ReadZOrder(aEntry, "ZOrder")));
        // The layout size is always the layout screen, whatever the record holds, so the record's
        // positions read as layout pixels.
        text.SetLayoutSize({ UITextComponent::LayoutWidth, UITextComponent::LayoutHeight });
        // The member is checked first because ReadVector2 would give (0, 0) for an absent anchor;
        // this way the mesh keeps the anchor it already has.
        if (aEntry.IsObject() && aEntry.HasMember("Anchor"))
        {
            text.SetAnchor(UIJson::ReadVector2(aEntry, "Anchor"));
        }
    }
}
