#pragma once

#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/EcsTypes.h>
#include <Korvel/ecs/Scene.h>

namespace Korvel
{
    // Names one actor's component of type T by scene and id, to be resolved
    // whenever it is needed: the component itself may move inside its pool.
    template <typename T>
    class ComponentRef
    {
    public:
        ComponentRef() = default;
        explicit ComponentRef(const Actor& aActor) : myScene(aActor.GetScene()), myID(aActor.GetID()) {}

        // Has a scene and the actor's bit for T is set.
        bool IsValid() const { return myScene != nullptr && myScene->HasComponent(myID, GetComponentTypeID<T>()); }

        // The component, or null when the actor has none (or is gone, or the
        // reference names no scene).
        T* Get() const { return myScene != nullptr ? myScene->template GetPool<T>().Find(myID) : nullptr; }

        Scene* GetScene() const { return myScene; }
        ActorID GetActorID() const { return myID; }
        Actor GetActor() const { return Actor(myID, myScene); }

    private:
        Scene* myScene = nullptr;
        ActorID myID = InvalidActorID;
    };
}
