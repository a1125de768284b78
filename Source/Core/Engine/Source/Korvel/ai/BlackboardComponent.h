#pragma once

#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Hash.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace Korvel
{
    // A small store of named values that an AI actor's behaviour tree, senses,
    // steering and game code share. Values are packed back to back, in the
    // order their keys were first set, into N bytes held inside the component;
    // a key keeps its place for the component's life and nothing is removed.
    // No type is recorded: every writer and reader of a key uses the type of
    // the key's first Set. Values may sit at any offset, so readers copy the
    // bytes out (GetValue) rather than casting the pointer.
    //
    // Keys map to offsets into the store, not to addresses, so a copied or
    // moved blackboard answers from its own bytes without any rebasing.
    template <typename KeyT, std::size_t N>
    class BlackboardComponent : public Component
    {
    public:
        static constexpr std::size_t Capacity = N;

        BlackboardComponent() = default;

        // The key's value bytes, or null when the key was never stored.
        const void* Get(std::string_view aKey) const
        {
            const auto it = myKeys.find(aKey);
            return it != myKeys.end() ? myStore + it->second.offset : nullptr;
        }
        void* Get(std::string_view aKey)
        {
            const auto it = myKeys.find(aKey);
            return it != myKeys.end() ? myStore + it->second.offset : nullptr;
        }

        // Copies the key's value into aOut; false (aOut untouched) when the
        // key is absent or was stored with another size.
        template <typename T>
        bool GetValue(std::string_view aKey, T& aOut) const
        {
            static_assert(std::is_trivially_copyable_v<T>);
            const auto it = myKeys.find(aKey);
            if (it == myKeys.end() || it->second.size != sizeof(T))
            {
                return false;
            }
            std::memcpy(&aOut, myStore + it->second.offset, sizeof(T));
            return true;
        }

        bool Has(std::string_view aKey) const { return myKeys.find(aKey) != myKeys.end(); }

        // Stores the value under the key; never throws and says nothing.
        // - An existing key is overwritten in place, even when the store is full.
        // - A new key is taken only while the free room is strictly larger
        //   than the value, so at most N - 1 bytes are ever used; otherwise the
        //   call is dropped and the key stays absent.
        // - A key first stored with another size keeps its bytes (the call is
        //   refused): a key has one type for its whole life.
        template <typename T>
        void Set(std::string_view aKey, const T& aValue)
        {
            static_assert(std::is_trivially_copyable_v<T>);
            const auto it = myKeys.find(aKey);
            if (it != myKeys.end())
            {
                if (it->second.size == sizeof(T))
                {
                    std::memcpy(myStore + it->second.offset, &aValue, sizeof(T));
                }
                return;
            }
            const std::uint64_t free = N - myUsed;
            if (free <= sizeof(T))
            {
                return;
            }
            std::memcpy(myStore + myUsed, &aValue, sizeof(T));
            myKeys.emplace(KeyT(aKey), Slot{ static_cast<std::uint32_t>(myUsed), static_cast<std::uint32_t>(sizeof(T)) });
            myUsed += sizeof(T);
        }

        std::uint64_t GetUsedBytes() const { return myUsed; }
        std::size_t GetKeyCount() const { return myKeys.size(); }
        const unsigned char* GetStore() const { return myStore; }

    private:
        struct Slot
        {
            std::uint32_t offset = 0;
            std::uint32_t size = 0;
        };

        std::unordered_map<KeyT, Slot, CommonUtilities::FnvHash<KeyT>, std::equal_to<>> myKeys;
        unsigned char myStore[N] = {};
        std::uint64_t myUsed = 0;
    };

    // The one instance the engine and game use.
    using AIBlackboard = BlackboardComponent<std::string, 256>;
}
