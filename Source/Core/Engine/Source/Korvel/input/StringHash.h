#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvel
{
    // FNV-1a 64 over the bytes of a name; transparent, so maps keyed by
    // std::string can be searched with a string_view without a copy.
    struct StringHash
    {
        using is_transparent = void;

        static constexpr uint64_t Fnv1a64(std::string_view aText)
        {
            uint64_t hash = 14695981039346656037ull;
            for (char c : aText)
            {
                hash ^= static_cast<uint8_t>(c);
                hash *= 1099511628211ull;
            }
            return hash;
        }

        size_t operator()(std::string_view aText) const { return static_cast<size_t>(Fnv1a64(aText)); }
        size_t operator()(const std::string& aText) const { return static_cast<size_t>(Fnv1a64(aText)); }
        size_t operator()(const char* aText) const { return static_cast<size_t>(Fnv1a64(aText)); }
    };
}
