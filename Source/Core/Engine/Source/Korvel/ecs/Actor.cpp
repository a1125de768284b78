#include <Korvel/ecs/Actor.h>

#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>

namespace Korvel
{
    bool Actor::IsValid() const
    {
        const ActorRegistry* registry = GetActorRegistry();
        return registry != nullptr && registry->IsValid(*this);
    }

    void Actor::Activate() const
    {
        myScene->SetActorActive(myID, true);
        myScene->ForEachComponent(myID, [](Component* aComponent) { aComponent->Activate(); });
    }

    void Actor::Deactivate() const
    {
        myScene->SetActorActive(myID, false);
        myScene->ForEachComponent(myID, [](Component* aComponent) { aComponent->Deactivate(); });
    }
}
