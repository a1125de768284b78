/*
 * Reads checkpoint data out of a scene: the world positions of its DebugCheckpoint actors, and an
 * actor's start position rebuilt from the transform snapshot its SaveDataComponent holds.
 */
#include <Korvel/components/Checkpoints.h>

#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

namespace Korvel
{
    std::vector<CommonUtilities::Vector3<float>> CollectCheckpointPositions(Scene& aScene)
    {
        std::vector<CommonUtilities::Vector3<float>> positions;
        for (const ActorID id : aScene.GetActors())
        {
            const Actor actor = aScene.GetActor(id);
            // Actors without a transform are skipped, so the result can be shorter than the number
            // of checkpoints; an empty vector means none qualified.
            if (actor.IsValid() && actor.HasComponent<DebugCheckpoint>() && actor.HasComponent<TransformComponent>())
            {
                positions.push_back(actor.GetWorldPosition());
            }
        }
        return positions;
    }

    std::optional<CommonUtilities::Vector3<float>> GetSavedStartPosition(const Actor& aActor)
    {
        if (!aActor.IsValid() || !aActor.HasComponent<SaveDataComponent>())
        {
            return std::nullopt;
        }
        const auto* state = aActor.GetComponent<SaveDataComponent>()->FindSnapshot<TransformSaveState>(GetComponentTypeID<TransformComponent>());
        if (state == nullptr)
        {
            return std::nullopt;
        }
        // The snapshot holds the local matrix: turn it into the world through the parent.
        CommonUtilities::Matrix4x4<float> world = state->localMatrix;
        TransformComponent* transform = aActor.HasComponent<TransformComponent>() ? aActor.GetTransform() : nullptr;
        if (transform != nullptr && transform->HasParent())
        {
            // Multiplying local by the parent's world, in that order, places the saved local
            // matrix under the parent as it stands now, not as it stood when the snapshot was
            // taken.
            world = world * transform->GetParent()->GetWorldMatrix();
        }
        return world.GetTranslation();
    }
}
