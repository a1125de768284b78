#pragma once

#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel
{
    class NavmeshAsset;
    struct NavMeshTriangle;

    // Gives an AI actor a path of (x, z) corner points over the level's
    // navigation mesh. A request first walks a straight line to the goal in
    // 50-unit steps, checking for floor under each; if that fails it runs A*
    // and funnel smoothing. The triangle last found under the actor makes
    // later ray queries local; it is kept as a part and triangle index, so a
    // reloaded mesh never leaves it pointing into freed triangles.
    class PathFindingComponent : public Component
    {
    public:
        PathFindingComponent() = default;
        explicit PathFindingComponent(std::shared_ptr<NavmeshAsset> aNavMesh);

        // Registers a restore entry with the actor's save-data component.
        void OnCreate() override;
        const char* GetName() const override { return "PathFinding"; }

        // True when a new path was stored. False, path unchanged, without a
        // mesh, without floor under the goal, at the goal already, or without
        // a triangle under the actor; false with an empty path when no route
        // exists.
        bool RequestPath(const CommonUtilities::Vector3<float>& aGoal);
        const std::vector<CommonUtilities::Vector2<float>>& GetPath() const { return myPath; }
        // Forgets the path and the current triangle; the blackboard's "PathState" becomes 0.
        void OnRestore();

        // The triangle last found under the actor, or null.
        const NavMeshTriangle* GetCurrentTriangle() const;
        const std::shared_ptr<NavmeshAsset>& GetNavMesh() const { return myNavMesh; }

    private:
        void SetCurrentTriangle(const NavMeshTriangle* aTriangle);

        std::int32_t myCurrentPart = -1;
        std::int32_t myCurrentTriangle = -1;
        std::vector<CommonUtilities::Vector2<float>> myPath;
        std::shared_ptr<NavmeshAsset> myNavMesh;
    };
}
