#pragma once
// The engine cannot name the game's player: the game tells it how to find
// the player actor (its game layer's player), and engine components that
// carry or watch the player ask here.
#include <Korvel/ecs/Actor.h>

#include <functional>

namespace Korvel
{
    // Replaces the query; an empty one takes it away again.
    void SetPlayerActorQuery(std::function<Actor()> aQuery);
    // The query's answer, or the null actor without a query.
    Actor FindPlayerActor();
}
