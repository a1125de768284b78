#pragma once

#include <Korvel/ecs/CallbackList.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/EcsTypes.h>

#include <CommonUtilities/Hash.h>

#include <memory>
#include <unordered_map>

namespace Korvel
{
    // An actor's in-memory checkpoint store: other components of the actor add
    // save entries (which store a snapshot per component type) and restore
    // entries. The scene saves once, at its first start.
    class SaveDataComponent : public Component
    {
    public:
        SaveDataComponent() = default;
        SaveDataComponent(SaveDataComponent&&) noexcept = default;
        SaveDataComponent& operator=(SaveDataComponent&& aOther) noexcept;
        ~SaveDataComponent() override;

        // Stores the slot number, then runs the save entries.
        void Save(int aSlot);

        // Takes ownership. A different snapshot stored before under the id is freed.
        template <typename T>
        void SetSnapshot(ComponentTypeID aType, T* aSnapshot)
        {
            SetSnapshot(aType, aSnapshot, [](void* aPointer) { delete static_cast<T*>(aPointer); });
        }
        void SetSnapshot(ComponentTypeID aType, void* aSnapshot, void (*aDeleter)(void*));

        void* FindSnapshot(ComponentTypeID aType) const;
        template <typename T>
        T* FindSnapshot(ComponentTypeID aType) const
        {
            return static_cast<T*>(FindSnapshot(aType));
        }

        CallbackList<>& GetSaveList() { return mySaveList; }
        CallbackList<>& GetRestoreList() { return myRestoreList; }
        int GetSaveSlot() const { return mySaveSlot; }

    private:
        using Snapshot = std::unique_ptr<void, void (*)(void*)>;

        std::unordered_map<ComponentTypeID, Snapshot, CommonUtilities::FnvHash<ComponentTypeID>> mySnapshots;
        CallbackList<> mySaveList;
        CallbackList<> myRestoreList;
        int mySaveSlot = -1;
    };
}
