#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace CommonUtilities
{
    // FNV-1a, 64 bits: the hash of every string- and integer-keyed map in the engine.
    constexpr std::uint64_t Fnv1a64(const void* aData, std::size_t aSize)
    {
        std::uint64_t hash = 14695981039346656037ull;
        const unsigned char* bytes = static_cast<const unsigned char*>(aData);
        for (std::size_t i = 0; i < aSize; ++i)
        {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
        return hash;
    }

    constexpr std::uint64_t Fnv1a64(std::string_view aText)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : aText)
        {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        return hash;
    }

    // Hasher for unordered containers: strings (with lookup by string_view) and
    // integers (hashed over their bytes).
    template <typename T, typename = void>
    struct FnvHash;

    template <>
    struct FnvHash<std::string>
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view aText) const { return static_cast<std::size_t>(Fnv1a64(aText)); }
    };

    template <typename T>
    struct FnvHash<T, std::enable_if_t<std::is_integral_v<T>>>
    {
        std::size_t operator()(T aValue) const { return static_cast<std::size_t>(Fnv1a64(&aValue, sizeof(aValue))); }
    };
}
