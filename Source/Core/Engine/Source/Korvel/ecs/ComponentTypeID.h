#pragma once

#include <Korvel/ecs/EcsTypes.h>

namespace Korvel
{
    // Returns the counter's value and advances it; shared by all component types.
    ComponentTypeID ComponentTypeCounter();

    // T's id, drawn on the first call in the process. Types are numbered in
    // the order they are first used, which fixes the order of their pools'
    // passes in every scene.
    template <typename T>
    ComponentTypeID GetComponentTypeID()
    {
        static const ComponentTypeID id = ComponentTypeCounter();
        return id;
    }
}
