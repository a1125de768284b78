#pragma once

#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/EcsTypes.h>

#include <deque>
#include <shared_mutex>

namespace Korvel
{
    class Scene;

    // Hands out, frees and validates actor ids for every scene of the process
    // and keeps each actor's component mask. Level loader threads and the main
    // thread use it at once, so every table access is guarded. The tables are
    // deques: growing them never moves an existing entry, so a mask reference
    // handed out stays valid while other threads create actors.
    class ActorRegistry
    {
    public:
        ActorRegistry() = default;
        ActorRegistry(const ActorRegistry&) = delete;
        ActorRegistry& operator=(const ActorRegistry&) = delete;

        // Reuses the oldest freed id first, else draws the next new one.
        Actor CreateActorID(Scene* aScene);
        // Frees the id only when it is allocated to the handle's scene.
        void DestroyActorID(const Actor& aActor);

        Actor GetActor(ActorID aID) const;
        bool IsValidIndex(ActorID aID) const;
        // Allocated and owned by the handle's scene.
        bool IsValid(const Actor& aActor) const;

        // Throws std::out_of_range unless the id is allocated to the handle's scene.
        ComponentBits& GetComponentBits(const Actor& aActor);
        // Free ids answer false (or ignore the call) before the type id is looked at;
        // a type id of 256 or more on an allocated id throws std::out_of_range.
        bool HasComponentBit(ActorID aID, ComponentTypeID aType) const;
        void SetComponentBit(ActorID aID, ComponentTypeID aType);

        // One more than the highest id ever drawn.
        std::size_t GetTableLength() const;

    private:
        bool IsAllocatedLocked(ActorID aID) const { return aID < myOwners.size() && myOwners[aID] != nullptr; }

        mutable std::shared_mutex myMutex;
        std::deque<ComponentBits> myComponentBits;
        std::deque<Scene*> myOwners;
        std::deque<ActorID> myFreeIDs;
        ActorID myNextID = 0;
    };

    // The process-wide registry. The application installs its own at
    // construction and removes it at shutdown; tests install theirs.
    ActorRegistry* GetActorRegistry();
    void SetActorRegistry(ActorRegistry* aRegistry);

    // {id, owner scene} while the id is allocated, else the null actor.
    Actor GetActorByID(ActorID aID);
}
