#include <Korvel/ecs/SaveDataComponent.h>

namespace Korvel
{
    SaveDataComponent& SaveDataComponent::operator=(SaveDataComponent&& aOther) noexcept
    {
        if (this != &aOther)
        {
            Component::operator=(std::move(aOther));
            mySnapshots = std::move(aOther.mySnapshots);
            mySaveList = std::move(aOther.mySaveList);
            myRestoreList = std::move(aOther.myRestoreList);
            mySaveSlot = aOther.mySaveSlot;
        }
        return *this;
    }

    SaveDataComponent::~SaveDataComponent()
    {
        // Snapshots go first, then the entries.
        mySnapshots.clear();
    }

    void SaveDataComponent::Save(int aSlot)
    {
        mySaveSlot = aSlot;
        mySaveList.Invoke();
    }

    void SaveDataComponent::SetSnapshot(ComponentTypeID aType, void* aSnapshot, void (*aDeleter)(void*))
    {
        const auto found = mySnapshots.find(aType);
        if (found == mySnapshots.end())
        {
            mySnapshots.emplace(aType, Snapshot(aSnapshot, aDeleter));
            return;
        }
        if (found->second.get() != aSnapshot)
        {
            found->second = Snapshot(aSnapshot, aDeleter);
        }
    }

    void* SaveDataComponent::FindSnapshot(ComponentTypeID aType) const
    {
        const auto found = mySnapshots.find(aType);
        return found != mySnapshots.end() ? found->second.get() : nullptr;
    }
}
