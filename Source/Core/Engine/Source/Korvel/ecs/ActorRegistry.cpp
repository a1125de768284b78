#include <Korvel/ecs/ActorRegistry.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace Korvel
{
    namespace
    {
        std::atomic<ActorRegistry*> globalRegistry{ nullptr };

        void CheckBitPosition(ComponentTypeID aType)
        {
            if (aType >= MaxComponentTypes)
            {
                throw std::out_of_range("invalid bitset position");
            }
        }
    }

    ActorRegistry* GetActorRegistry()
    {
        return globalRegistry.load(std::memory_order_acquire);
    }

    void SetActorRegistry(ActorRegistry* aRegistry)
    {
        globalRegistry.store(aRegistry, std::memory_order_release);
    }

    Actor GetActorByID(ActorID aID)
    {
        const ActorRegistry* registry = GetActorRegistry();
        return registry ? registry->GetActor(aID) : Actor();
    }

    Actor ActorRegistry::CreateActorID(Scene* aScene)
    {
        std::unique_lock lock(myMutex);
        ActorID id;
        if (!myFreeIDs.empty())
        {
            id = myFreeIDs.front();
            myFreeIDs.pop_front();
        }
        else
        {
            id = myNextID++;
            myComponentBits.emplace_back();
            myOwners.push_back(nullptr);
        }
        myOwners[id] = aScene;
        myComponentBits[id].reset();
        return Actor(id, aScene);
    }

    void ActorRegistry::DestroyActorID(const Actor& aActor)
    {
        std::unique_lock lock(myMutex);
        const ActorID id = aActor.GetID();
        if (!IsAllocatedLocked(id) || myOwners[id] != aActor.GetScene())
        {
            return;
        }
        myOwners[id] = nullptr;
        myComponentBits[id].reset();
        myFreeIDs.push_back(id);
    }

    Actor ActorRegistry::GetActor(ActorID aID) const
    {
        std::shared_lock lock(myMutex);
        return IsAllocatedLocked(aID) ? Actor(aID, myOwners[aID]) : Actor();
    }

    bool ActorRegistry::IsValidIndex(ActorID aID) const
    {
        std::shared_lock lock(myMutex);
        return IsAllocatedLocked(aID);
    }

    bool ActorRegistry::IsValid(const Actor& aActor) const
    {
        std::shared_lock lock(myMutex);
        return IsAllocatedLocked(aActor.GetID()) && myOwners[aActor.GetID()] == aActor.GetScene();
    }

    ComponentBits& ActorRegistry::GetComponentBits(const Actor& aActor)
    {
        std::shared_lock lock(myMutex);
        const ActorID id = aActor.GetID();
        if (!IsAllocatedLocked(id) || myOwners[id] != aActor.GetScene())
        {
            throw std::out_of_range("Attempted to get ComponentBits for an invalid ActorID.");
        }
        return myComponentBits[id];
    }

    bool ActorRegistry::HasComponentBit(ActorID aID, ComponentTypeID aType) const
    {
        std::shared_lock lock(myMutex);
        if (!IsAllocatedLocked(aID))
        {
            return false;
        }
        CheckBitPosition(aType);
        return myComponentBits[aID].test(aType);
    }

    void ActorRegistry::SetComponentBit(ActorID aID, ComponentTypeID aType)
    {
        // Exclusive: two threads may set bits of actors whose masks share no
        // word, but a shared lock would not order them against a reuse reset.
        std::unique_lock lock(myMutex);
        if (!IsAllocatedLocked(aID))
        {
            return;
        }
        CheckBitPosition(aType);
        myComponentBits[aID].set(aType);
    }

    std::size_t ActorRegistry::GetTableLength() const
    {
        std::shared_lock lock(myMutex);
        return myOwners.size();
    }
}
