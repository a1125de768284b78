#pragma once

#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/EcsTypes.h>

#include <vector>

namespace Korvel
{
    // Carried by an actor that has a parent: the parent's id.
    class ParentComponent : public Component
    {
    public:
        ActorID myParent = InvalidActorID;
    };

    // Carried by an actor that has children: their ids in the order they were linked.
    class ChildComponent : public Component
    {
    public:
        std::vector<ActorID> myChildren;
    };
}
