#pragma once

#include <bitset>
#include <cstdint>

namespace Korvel
{
    // Index of an actor in the registry's tables; shared by all scenes.
    using ActorID = std::uint32_t;
    inline constexpr ActorID InvalidActorID = 0xFFFFFFFFu;

    // Process-wide number of a component type; numbers the bits of ComponentBits.
    using ComponentTypeID = std::uint32_t;
    inline constexpr std::uint32_t MaxComponentTypes = 256;

    // Bit n is set while the actor has a component whose type id is n.
    using ComponentBits = std::bitset<MaxComponentTypes>;
}
