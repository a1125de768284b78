#pragma once
// Where a level lets the player start again: the level's start as the
// level-start checkpoint recorded it, and the level's checkpoint actors.
#include <Korvel/ecs/Actor.h>

#include <CommonUtilities/Vector3.h>

#include <optional>
#include <vector>

namespace Korvel
{
    class Scene;

    // The world positions of the scene's actors that carry a DebugCheckpoint,
    // in actor-list order.
    std::vector<CommonUtilities::Vector3<float>> CollectCheckpointPositions(Scene& aScene);

    // Where the actor stood when its scene first started, as its save data
    // recorded it; nothing when no transform snapshot was taken (an actor
    // without save data at the start). Gameplay code that needs an actor's
    // start gives it a SaveDataComponent before the scene starts.
    std::optional<CommonUtilities::Vector3<float>> GetSavedStartPosition(const Actor& aActor);
}
