#pragma once

#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/EcsTypes.h>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace Korvel
{
    class JsonDocument;

    // Whether T (or a base between it and Component) declares the hook: a
    // pass over a type that keeps the base's empty hook and the base's
    // IsActive has nothing to do.
    template <typename T>
    inline constexpr bool KeepsBaseIsActive = std::is_same_v<decltype(&T::IsActive), bool (Component::*)() const>;
    template <typename T>
    inline constexpr bool RunsUpdate = !(KeepsBaseIsActive<T> && std::is_same_v<decltype(&T::Update), void (Component::*)(float)>);
    template <typename T>
    inline constexpr bool RunsLateUpdate = !(KeepsBaseIsActive<T> && std::is_same_v<decltype(&T::LateUpdate), void (Component::*)(float)>);
    template <typename T>
    inline constexpr bool RunsPostUpdate = !(KeepsBaseIsActive<T> && std::is_same_v<decltype(&T::PostUpdate), void (Component::*)(float)>);

    // What a scene needs of a pool without knowing its component type.
    class ComponentPoolBase
    {
    public:
        ComponentPoolBase(bool aRunsUpdate, bool aRunsLateUpdate, bool aRunsPostUpdate)
            : myRunsUpdate(aRunsUpdate), myRunsLateUpdate(aRunsLateUpdate), myRunsPostUpdate(aRunsPostUpdate)
        {
        }
        virtual ~ComponentPoolBase() = default;
        virtual void UpdateAll(float aDeltaTime) = 0;
        virtual void LateUpdateAll(float aDeltaTime) = 0;
        virtual void PostUpdateAll(float aDeltaTime) = 0;
        virtual void StartAll() = 0;
        virtual void Remove(ActorID aID) = 0;
        virtual void LoadLevelSettings(const JsonDocument& aSettings) = 0;
        virtual Component* Get(ActorID aID) = 0;

        // False when the pass could not call anything but empty hooks, so
        // the scene need not walk the pool for it.
        bool RunsUpdate() const { return myRunsUpdate; }
        bool RunsLateUpdate() const { return myRunsLateUpdate; }
        bool RunsPostUpdate() const { return myRunsPostUpdate; }

    private:
        bool myRunsUpdate;
        bool myRunsLateUpdate;
        bool myRunsPostUpdate;
    };

    // Sparse set of one component type in one scene: components stored by
    // value in dense order, an index from actor id to dense position, and the
    // owner of each position.
    template <typename T>
    class ComponentPool final : public ComponentPoolBase
    {
    public:
        static constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;
        static constexpr std::size_t ReservedCount = 1024;

        ComponentPool() : ComponentPoolBase(Korvel::RunsUpdate<T>, Korvel::RunsLateUpdate<T>, Korvel::RunsPostUpdate<T>)
        {
            myComponents.reserve(ReservedCount);
            myIndex.reserve(ReservedCount);
            myOwners.reserve(ReservedCount);
        }

        // The passes walk positions by number up to the size at the start of
        // the pass: a hook may add to this pool (even past the reserve, which
        // moves the storage) without breaking the loop, and what it adds waits
        // for the next pass. Every element is exactly a T, so the hooks are
        // called by their T name: the same functions the virtual calls would
        // reach, but open to inlining.
        void UpdateAll(float aDeltaTime) override
        {
            for (std::size_t i = 0, count = myComponents.size(); i < count; ++i)
            {
                if (myComponents[i].T::IsActive())
                {
                    myComponents[i].T::Update(aDeltaTime);
                }
            }
        }

        void LateUpdateAll(float aDeltaTime) override
        {
            for (std::size_t i = 0, count = myComponents.size(); i < count; ++i)
            {
                if (myComponents[i].T::IsActive())
                {
                    myComponents[i].T::LateUpdate(aDeltaTime);
                }
            }
        }

        void PostUpdateAll(float aDeltaTime) override
        {
            for (std::size_t i = 0, count = myComponents.size(); i < count; ++i)
            {
                if (myComponents[i].T::IsActive())
                {
                    myComponents[i].T::PostUpdate(aDeltaTime);
                }
            }
        }

        // Every component, active or not.
        void StartAll() override
        {
            for (std::size_t i = 0, count = myComponents.size(); i < count; ++i)
            {
                myComponents[i].OnStart();
            }
        }

        void LoadLevelSettings(const JsonDocument& aSettings) override
        {
            for (std::size_t i = 0, count = myComponents.size(); i < count; ++i)
            {
                myComponents[i].LoadLevelSettings(aSettings);
            }
        }

        Component* Get(ActorID aID) override { return Find(aID); }

        T* Find(ActorID aID)
        {
            const std::uint32_t slot = SlotOf(aID);
            return slot == NoIndex ? nullptr : At(slot);
        }

        // The actor's place in the component array; NoIndex when it has none.
        std::uint32_t SlotOf(ActorID aID) const
        {
            return static_cast<std::size_t>(aID) < myIndex.size() ? myIndex[static_cast<std::size_t>(aID)] : NoIndex;
        }
        T* At(std::uint32_t aSlot) { return &myComponents[aSlot]; }

        // The actor's component, constructing (from aArgs) and indexing a new
        // one when it has none. Touches neither the mask, the owner nor any hook.
        template <typename... Args>
        T* Emplace(ActorID aID, Args&&... aArgs)
        {
            if (aID >= myIndex.size())
            {
                myIndex.resize(static_cast<std::size_t>(aID) + 1, NoIndex);
            }
            if (myIndex[aID] != NoIndex)
            {
                return &myComponents[myIndex[aID]];
            }
            myComponents.emplace_back(std::forward<Args>(aArgs)...);
            myOwners.push_back(aID);
            myIndex[aID] = static_cast<std::uint32_t>(myComponents.size() - 1);
            return &myComponents.back();
        }

        // Moves the last component into the removed one's place.
        void Remove(ActorID aID) override
        {
            if (aID >= myIndex.size() || myIndex[aID] == NoIndex)
            {
                return;
            }
            const std::uint32_t position = myIndex[aID];
            const std::uint32_t last = static_cast<std::uint32_t>(myComponents.size() - 1);
            if (position != last)
            {
                // The last component moves into the gap whole; the removed
                // one's state is destroyed after the emptied last slot, as an
                // exchange followed by destroying the last would do.
                T removed = std::move(myComponents[position]);
                myComponents[position] = std::move(myComponents[last]);
                std::swap(myOwners[position], myOwners[last]);
                myIndex[myOwners[position]] = position;
                myComponents.pop_back();
                myOwners.pop_back();
                myIndex[aID] = NoIndex;
                return;
            }
            myComponents.pop_back();
            myOwners.pop_back();
            myIndex[aID] = NoIndex;
        }

        std::vector<T>& GetComponents() { return myComponents; }
        const std::vector<T>& GetComponents() const { return myComponents; }
        const std::vector<std::uint32_t>& GetIndex() const { return myIndex; }
        const std::vector<ActorID>& GetOwners() const { return myOwners; }

    private:
        std::vector<T> myComponents;
        std::vector<std::uint32_t> myIndex;
        std::vector<ActorID> myOwners;
    };
}
