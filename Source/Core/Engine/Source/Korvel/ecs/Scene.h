#pragma once

#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/ComponentPool.h>
#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/EcsTypes.h>
#include <Korvel/ecs/SceneActorTable.h>

#include <CommonUtilities/Hash.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvel
{
    class JsonDocument;
    class SceneLayer;
    class PhysicsScene;

    // One world of actors: their names and active flags, one component pool
    // per component type, and the start / update / late-update passes.
    // Actor ids come from the process registry; the scene records its own.
    class Scene
    {
    public:
        // Needs an installed actor registry (SetActorRegistry).
        Scene();
        ~Scene();
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        // A new active actor with a TransformComponent.
        Actor CreateActor(std::string_view aName);
        // The same without the transform (canvas elements, hand-built actors).
        Actor CreateActorWithoutTransform(std::string_view aName);
        // "Actor" becomes "Actor N" from one process-wide counter; any other name is kept.
        static void MakeUniqueActorName(std::string& aName);
        // Records an actor the registry already gave to this scene; ignores invalid handles.
        void AddActor(Actor& aActor, bool aActive);

        Actor GetActor(ActorID aID);
        Actor FindActor(std::string_view aName);
        Actor GetActorByName(std::string_view aName) { return FindActor(aName); }
        std::string_view GetActorName(ActorID aID) const;

        void SetActorActive(ActorID aID, bool aActive);
        // Throws std::out_of_range for an id the scene never recorded.
        bool IsActorActive(ActorID aID) const;

        // The actor's mask bit, whichever scene owns the actor.
        bool HasComponent(ActorID aID, ComponentTypeID aType) const;
        // Each of the actor's components in ascending type-id order.
        void ForEachComponent(ActorID aID, std::function<void(Component*)> aFunction);

        // Made on first use. Kept small so that component access inlines:
        // making the pool is out of line.
        template <typename T>
        ComponentPool<T>& GetPool()
        {
            const auto type = static_cast<std::size_t>(GetComponentTypeID<T>());
            if (type < myPools.size() && myPools[type]) [[likely]]
            {
                return static_cast<ComponentPool<T>&>(*myPools[type]);
            }
            return MakePool<T>(type);
        }

        void Start();
        void Update(float aDeltaTime);
        void LateUpdate(float aDeltaTime);
        bool IsStarted() const { return myIsStarted; }

        void LoadLevelSettings(const JsonDocument& aSettings);
        void SetLevelSettingsDocument(std::unique_ptr<JsonDocument> aDocument);
        const JsonDocument* GetLevelSettingsDocument() const { return myLevelSettings.get(); }

        // Replaces the scene's physics scene (if any) with a new, initialised one.
        void CreatePhysicsScene();
        // Null until CreatePhysicsScene; scene layers step and sync only scenes that have one.
        PhysicsScene* GetPhysicsScene() const { return myPhysicsScene.get(); }

        void SetLayer(SceneLayer* aLayer) { myLayer = aLayer; }
        SceneLayer* GetLayer() const { return myLayer; }

        // Frees every actor id of the scene; the pools stay until the scene is deleted.
        void Clear();
        // Queues the actor for destruction at the end of the next Update.
        void DestroyActor(const Actor& aActor);
        void ProcessPendingDestroy();

        const std::string& GetName() const { return myName; }
        void SetName(std::string aName) { myName = std::move(aName); }
        bool IsPaused() const { return myIsPaused; }
        void SetPaused(bool aPaused) { myIsPaused = aPaused; }
        int GetSaveSlot() const { return mySaveSlot; }
        const std::vector<ActorID>& GetActors() const { return myActors; }
        ActorRegistry* GetRegistry() const { return myRegistry; }
        // The pool table, indexed by component type id; empty entries are null.
        const std::vector<std::unique_ptr<ComponentPoolBase>>& GetPools() const { return myPools; }

    private:
        template <typename T>
        [[gnu::noinline]] ComponentPool<T>& MakePool(std::size_t aType)
        {
            if (myPools.size() < aType + 1)
            {
                myPools.resize(aType + 1);
            }
            if (!myPools[aType])
            {
                myPools[aType] = std::make_unique<ComponentPool<T>>();
            }
            return static_cast<ComponentPool<T>&>(*myPools[aType]);
        }

        Actor CreateActorInternal(std::string_view aName, bool aWithTransform);

        std::string myName = "Null";
        // Names, positions in the actor list and active flags by id, and
        // the name index.
        SceneActorTable myActorTable;
        std::vector<ActorID> myPendingDestroy;
        std::vector<ActorID> myActors;
        ActorRegistry* myRegistry = nullptr;
        SceneLayer* myLayer = nullptr;
        std::vector<std::unique_ptr<ComponentPoolBase>> myPools;
        int mySaveSlot = -1;
        bool myIsStarted = false;
        bool myIsPaused = false;
        std::unique_ptr<JsonDocument> myLevelSettings;
        // Declared last so that it goes first: bodies in the pools outlive it
        // and check its lifetime before touching it.
        std::unique_ptr<PhysicsScene> myPhysicsScene;
    };

    template <typename T, typename... Args>
    T* Actor::AddComponent(Args&&... aArgs) const
    {
        if (myScene == nullptr)
        {
            ThrowNotInScene();
        }
        ComponentPool<T>& pool = myScene->GetPool<T>();
        T* component = pool.Emplace(myID, std::forward<Args>(aArgs)...);
        myScene->GetRegistry()->SetComponentBit(myID, GetComponentTypeID<T>());
        component->SetActor(*this);
        // The pool holds exactly T objects: T's own hooks, callable inline.
        component->T::OnCreate();
        // OnCreate may have added to this pool and moved its storage.
        component = pool.Find(myID);
        if (myScene->IsStarted())
        {
            component->T::OnStart();
            component = pool.Find(myID);
        }
        return component;
    }

    template <typename T>
    T* Actor::GetComponent() const
    {
        if (myScene == nullptr) [[unlikely]]
        {
            ThrowNotInScene();
        }
        ComponentPool<T>& pool = myScene->GetPool<T>();
        const std::uint32_t slot = pool.SlotOf(myID);
        if (slot == ComponentPool<T>::NoIndex) [[unlikely]]
        {
            ThrowMissingComponent();
        }
        return pool.At(slot);
    }

    template <typename T>
    bool Actor::HasComponent() const
    {
        return myScene != nullptr && myScene->HasComponent(myID, GetComponentTypeID<T>());
    }

    template <typename T>
    T* Actor::GetOrAddComponent() const
    {
        if (HasComponent<T>())
        {
            return GetComponent<T>();
        }
        return AddComponent<T>();
    }
}
