#include <Korvel/ai/PathFindingComponent.h>

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ai/NavMeshQuery.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/TransformComponent.h>

#include <cmath>

namespace Korvel
{
    namespace
    {
        constexpr float ProbeStep = 50.0f;
        constexpr std::int32_t ProbeSearchCount = 1080;
        constexpr std::int32_t SearchCount = 10240;

        NavRay DownFrom(const CommonUtilities::Vector3<float>& aPoint)
        {
            return { { aPoint.x, aPoint.y + 100.0f, aPoint.z }, { 0.0f, -1.0f, 0.0f } };
        }
    }

    PathFindingComponent::PathFindingComponent(std::shared_ptr<NavmeshAsset> aNavMesh) : myNavMesh(std::move(aNavMesh)) {}

    void PathFindingComponent::OnCreate()
    {
        const Actor actor = GetActor();
        SaveDataComponent* saveData = actor.GetOrAddComponent<SaveDataComponent>();
        Scene* scene = actor.GetScene();
        const ActorID id = actor.GetID();
        // Found again through the actor when it runs: the pool may have moved
        // this component by then.
        saveData->GetRestoreList().Add([scene, id] {
            if (PathFindingComponent* self = scene->GetPool<PathFindingComponent>().Find(id))
            {
                self->OnRestore();
            }
        });
    }

    const NavMeshTriangle* PathFindingComponent::GetCurrentTriangle() const
    {
        if (!myNavMesh || myCurrentPart < 0 || myCurrentTriangle < 0)
        {
            return nullptr;
        }
        const NavMesh& mesh = myNavMesh->GetNavMesh();
        if (static_cast<std::size_t>(myCurrentPart) >= mesh.size())
        {
            return nullptr;
        }
        const auto& triangles = mesh[static_cast<std::size_t>(myCurrentPart)].triangles;
        if (static_cast<std::size_t>(myCurrentTriangle) >= triangles.size())
        {
            return nullptr;
        }
        return &triangles[static_cast<std::size_t>(myCurrentTriangle)];
    }

    void PathFindingComponent::SetCurrentTriangle(const NavMeshTriangle* aTriangle)
    {
        const std::int32_t part = myNavMesh ? NavMeshQuery::FindPart(myNavMesh->GetNavMesh(), aTriangle) : -1;
        myCurrentPart = part;
        myCurrentTriangle = part >= 0 ? aTriangle->index : -1;
    }

    bool PathFindingComponent::RequestPath(const CommonUtilities::Vector3<float>& aGoal)
    {
        if (!myNavMesh)
        {
            return false;
        }
        const NavMesh& mesh = myNavMesh->GetNavMesh();
        const NavMeshTriangle* goalTriangle = NavMeshQuery::FindTriangleBelow(mesh, aGoal);
        if (goalTriangle == nullptr || !GetActor().HasComponent<TransformComponent>())
        {
            return false;
        }
        const CommonUtilities::Vector3<float> position = GetActor().GetWorldPosition();
        const float startDistanceSqr = (aGoal - position).LengthSqr();
        const CommonUtilities::Vector3<float> direction = (aGoal - position).GetNormalized();
        if (!(direction.LengthSqr() > 0.0f))
        {
            return false;
        }

        // Straight probe: floor under every 50-unit step up to the goal means
        // the goal can be walked to directly. The steps are counted so a goal
        // too far for float steps to make progress still ends the probe.
        if (const NavMeshTriangle* hint = GetCurrentTriangle())
        {
            CommonUtilities::Vector3<float> probe = position;
            const float maxSteps = std::sqrt(startDistanceSqr) / ProbeStep + 2.0f;
            for (float step = 0.0f; step < maxSteps; step += 1.0f)
            {
                probe += direction * ProbeStep;
                CommonUtilities::Vector3<float> point;
                const NavMeshTriangle* hit = nullptr;
                if (!NavMeshQuery::Raycast(mesh, DownFrom(probe), point, hit, hint, ProbeSearchCount))
                {
                    break;
                }
                hint = hit;
                const float distanceSqr = (probe - aGoal).LengthSqr();
                if (distanceSqr <= ProbeStep * ProbeStep || distanceSqr >= startDistanceSqr)
                {
                    myPath.assign({ { position.x, position.z }, { aGoal.x, aGoal.z } });
                    return true;
                }
            }
        }

        CommonUtilities::Vector3<float> point;
        const NavMeshTriangle* start = nullptr;
        if (NavMeshQuery::Raycast(mesh, DownFrom(position), point, start, GetCurrentTriangle(), SearchCount))
        {
            SetCurrentTriangle(start);
        }
        const NavMeshTriangle* current = GetCurrentTriangle();
        if (current == nullptr)
        {
            return false;
        }
        // The search runs on the first part only.
        std::vector<NavMeshTriangle> corridor;
        if (myCurrentPart != 0 || NavMeshQuery::FindPart(mesh, goalTriangle) != 0 ||
            !NavMeshQuery::FindPath(mesh, current->index, goalTriangle->index, corridor))
        {
            myPath.clear();
            return false;
        }
        myPath.clear();
        NavMeshQuery::SmoothPath(mesh, myPath, { position.x, position.z }, { aGoal.x, aGoal.z }, corridor);
        return true;
    }

    void PathFindingComponent::OnRestore()
    {
        myCurrentPart = -1;
        myCurrentTriangle = -1;
        myPath.clear();
        if (AIBlackboard* blackboard = ComponentRef<AIBlackboard>(GetActor()).Get())
        {
            blackboard->Set("PathState", std::int32_t{ 0 });
        }
    }
}
