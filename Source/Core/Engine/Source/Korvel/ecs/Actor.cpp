/*
 * Out-of-line parts of the actor handle: the throws behind typed component access, the validity
 * check against the process registry, and switching an actor and each of its components on or off
 * through its scene.
 */
#include <Korvel/ecs/Actor.h>

#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>

#include <stdexcept>

namespace Korvel
{
    void Actor::ThrowNotInScene()
    {
        throw std::runtime_error("Actor not part of a Scene!");
    }

    void Actor::ThrowMissingComponent()
    {
        throw std::runtime_error("Actor does not have this component!");
    }

    bool Actor::IsValid() const
    {
        const ActorRegistry* registry = GetActorRegistry();
        return registry != nullptr && registry->IsValid(*this);
    }

    void Actor::Activate() const
    {
        // Needs a handle with a scene; in both directions the actor's flag changes before its
        // components are told.
        myScene->SetActorActive(myID, true);
        myScene->ForEachComponent(myID, [](Component* aComponent) { aComponent->Activate(); });
    }

    void Actor::Deactivate() const
    {
        myScene->SetActorActive(myID, false);
        myScene->ForEachComponent(myID, [](Component* aComponent) { aComponent->Deactivate(); });
    }
}
