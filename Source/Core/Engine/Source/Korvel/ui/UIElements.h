#pragma once
// Canvas elements: actors without a transform that carry a display name and
// the UI components their canvas record asks for.
#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ui/UIButtonComponent.h>
#include <Korvel/ui/UIConditionalSpriteComponent.h>
#include <Korvel/ui/UIDisplayNameComponent.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>
#include <Korvel/ui/UISliderComponent.h>
#include <Korvel/ui/UISpriteComponent.h>
#include <Korvel/ui/UITextComponent.h>

#include <string_view>

namespace Korvel
{
    // An actor of that name without a transform, carrying a display-name component.
    Actor CreateUIElementActor(Scene& aScene, std::string_view aName);
}
