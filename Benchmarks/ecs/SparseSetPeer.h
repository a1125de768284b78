#pragma once
// The peer the ECS benchmarks measure the engine against: a registry built
// the way EnTT builds its own (EnTT itself is not packaged for this
// system). Entities are an index with a version, recycled through a free
// list threaded through the entity array; each component type has a sparse
// set (paged sparse array, packed entity array, packed components);
// destroying an entity removes it from every storage by swap-and-pop; a
// view walks one storage's packed array.
#include <cstdint>
#include <memory>
#include <vector>

namespace SparseSetPeer
{
    using Entity = std::uint32_t;
    inline constexpr Entity Null = 0xFFFFFFFFu;
    inline constexpr std::uint32_t IndexBits = 20;
    inline constexpr std::uint32_t IndexMask = (1u << IndexBits) - 1;

    inline std::uint32_t IndexOf(Entity aEntity) { return aEntity & IndexMask; }

    class StorageBase
    {
    public:
        virtual ~StorageBase() = default;
        virtual void Remove(Entity aEntity) = 0;
    };

    template <typename T>
    class Storage final : public StorageBase
    {
    public:
        static constexpr std::uint32_t PageSize = 4096;

        template <typename... Args>
        T& Emplace(Entity aEntity, Args&&... aArgs)
        {
            const std::uint32_t index = IndexOf(aEntity);
            std::uint32_t*& page = Page(index);
            page[index % PageSize] = static_cast<std::uint32_t>(myPacked.size());
            myPacked.push_back(aEntity);
            myComponents.emplace_back(std::forward<Args>(aArgs)...);
            return myComponents.back();
        }

        bool Contains(Entity aEntity) const
        {
            const std::uint32_t index = IndexOf(aEntity);
            const std::uint32_t page = index / PageSize;
            if (page >= mySparse.size() || !mySparse[page])
            {
                return false;
            }
            const std::uint32_t position = mySparse[page][index % PageSize];
            return position != Null && myPacked[position] == aEntity;
        }

        void Remove(Entity aEntity) override
        {
            if (!Contains(aEntity))
            {
                return;
            }
            const std::uint32_t index = IndexOf(aEntity);
            const std::uint32_t position = mySparse[index / PageSize][index % PageSize];
            const Entity last = myPacked.back();
            myComponents[position] = std::move(myComponents.back());
            myPacked[position] = last;
            mySparse[IndexOf(last) / PageSize][IndexOf(last) % PageSize] = position;
            mySparse[index / PageSize][index % PageSize] = Null;
            myComponents.pop_back();
            myPacked.pop_back();
        }

        // The entity's component, which it must have (unchecked, as EnTT's get).
        T& Get(Entity aEntity)
        {
            const std::uint32_t index = IndexOf(aEntity);
            return myComponents[mySparse[index / PageSize][index % PageSize]];
        }

        template <typename Function>
        void Each(Function&& aFunction)
        {
            for (T& component : myComponents)
            {
                aFunction(component);
            }
        }

    private:
        std::uint32_t*& Page(std::uint32_t aIndex)
        {
            const std::uint32_t page = aIndex / PageSize;
            if (page >= mySparse.size())
            {
                mySparse.resize(page + 1);
            }
            if (!mySparse[page])
            {
                mySparse[page] = std::make_unique<std::uint32_t[]>(PageSize);
                std::fill_n(mySparse[page].get(), PageSize, Null);
            }
            myPageCache = mySparse[page].get();
            return myPageCache;
        }

        std::vector<std::unique_ptr<std::uint32_t[]>> mySparse;
        std::vector<Entity> myPacked;
        std::vector<T> myComponents;
        std::uint32_t* myPageCache = nullptr;
    };

    // Component types are numbered on first use, as EnTT's type index does.
    inline std::uint32_t NextTypeIndex()
    {
        static std::uint32_t next = 0;
        return next++;
    }

    template <typename T>
    std::uint32_t TypeIndex()
    {
        static const std::uint32_t index = NextTypeIndex();
        return index;
    }

    class Registry
    {
    public:
        Entity Create()
        {
            if (myFree != IndexMask)
            {
                const std::uint32_t index = myFree;
                myFree = IndexOf(myEntities[index]);
                // The stored version was bumped when the entity was released.
                myEntities[index] = index | (myEntities[index] & ~IndexMask);
                return myEntities[index];
            }
            const Entity entity = static_cast<Entity>(myEntities.size());
            myEntities.push_back(entity);
            return entity;
        }

        void Destroy(Entity aEntity)
        {
            for (const auto& storage : myStorages)
            {
                if (storage)
                {
                    storage->Remove(aEntity);
                }
            }
            const std::uint32_t index = IndexOf(aEntity);
            const std::uint32_t version = (aEntity >> IndexBits) + 1;
            myEntities[index] = myFree | (version << IndexBits);
            myFree = index;
        }

        template <typename T>
        Storage<T>& GetStorage()
        {
            const std::uint32_t type = TypeIndex<T>();
            if (type >= myStorages.size())
            {
                myStorages.resize(type + 1);
            }
            if (!myStorages[type])
            {
                myStorages[type] = std::make_unique<Storage<T>>();
            }
            return static_cast<Storage<T>&>(*myStorages[type]);
        }

        template <typename T, typename... Args>
        T& Emplace(Entity aEntity, Args&&... aArgs)
        {
            return GetStorage<T>().Emplace(aEntity, std::forward<Args>(aArgs)...);
        }

        template <typename T>
        T& Get(Entity aEntity)
        {
            return GetStorage<T>().Get(aEntity);
        }

    private:
        std::vector<Entity> myEntities;
        // Index of the first free entity; IndexMask ends the list.
        std::uint32_t myFree = IndexMask;
        std::vector<std::unique_ptr<StorageBase>> myStorages;
    };
}
