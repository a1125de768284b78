#pragma once

#include <Korvel/assets/NavmeshAsset.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <vector>

namespace Korvel
{
    // A navigation mesh is its asset's list of parts (sub-meshes) of welded
    // triangles with centres and edge neighbours. These are the queries path
    // finding runs on it; they only read the mesh. Work is in the ground
    // plane x-z unless a height is named; paths are (x, z) points.

    struct NavRay
    {
        CommonUtilities::Vector3<float> origin;
        CommonUtilities::Vector3<float> direction;
    };

    // A point and a normal that need not be unit length.
    struct NavPlane
    {
        CommonUtilities::Vector3<float> point;
        CommonUtilities::Vector3<float> normal;

        // The ray's point on the plane, when it meets the plane at t >= 0. A
        // ray parallel to the plane (inside it or not) does not meet it.
        bool IntersectRay(const NavRay& aRay, CommonUtilities::Vector3<float>& aOutPoint) const;
    };

    // The shared edge of two neighbouring triangles, seen from the first
    // towards the second: (x, z) of its left and right ends.
    struct NavPortal
    {
        CommonUtilities::Vector2<float> left;
        CommonUtilities::Vector2<float> right;
    };

    namespace NavMeshQuery
    {
        // Strictly inside the triangle in the x-z plane (a point on an edge is
        // outside). Triangles with fewer than three corners, or corners
        // outside the part's vertices, contain nothing.
        bool ContainsPoint(const NavMeshPart& aPart, const NavMeshTriangle& aTriangle, const CommonUtilities::Vector3<float>& aPoint);

        // Where the ray hits the triangle's plane inside the triangle.
        bool IntersectTriangle(const NavMeshPart& aPart, const NavMeshTriangle& aTriangle, const NavRay& aRay, CommonUtilities::Vector3<float>& aOutPoint);

        // The nearest triangle the ray hits, over every part. aOutTriangle is
        // cleared first; it and aOutPoint are written only on a hit. With a
        // hint only the hint's part is searched, breadth first from the hint
        // and at most aMaxCount triangles deep; without one every triangle is
        // tested.
        bool Raycast(const NavMesh& aMesh, const NavRay& aRay, CommonUtilities::Vector3<float>& aOutPoint, const NavMeshTriangle*& aOutTriangle,
                     const NavMeshTriangle* aHint, std::int32_t aMaxCount);

        // The triangle hit by a ray straight down from 100 units above the
        // point, or null.
        const NavMeshTriangle* FindTriangleBelow(const NavMesh& aMesh, const CommonUtilities::Vector3<float>& aPoint);

        // A* over the first part's triangle graph. On success aOutPath
        // receives copies of the triangles from start to goal; on failure
        // (unreachable goal, or an index outside the first part) it is left
        // unchanged.
        bool FindPath(const NavMesh& aMesh, std::int32_t aStart, std::int32_t aGoal, std::vector<NavMeshTriangle>& aOutPath);

        // The shared edge of two neighbouring triangles of the first part.
        // Triangles that share only one corner give that corner as both ends;
        // triangles that share none give the midpoint of their centres, so a
        // path through them still passes a single point.
        NavPortal GetPortal(const NavMesh& aMesh, const NavMeshTriangle& aFrom, const NavMeshTriangle& aTo);

        // Funnel smoothing of a corridor from FindPath: appends start, the
        // corners the straight line must bend around (each placed 10 units
        // inside its portal edge, away from the corner) and goal.
        void SmoothPath(const NavMesh& aMesh, std::vector<CommonUtilities::Vector2<float>>& aOutPath, const CommonUtilities::Vector2<float>& aStart,
                        const CommonUtilities::Vector2<float>& aGoal, const std::vector<NavMeshTriangle>& aCorridor);

        // Which part holds the triangle (by address), or -1.
        std::int32_t FindPart(const NavMesh& aMesh, const NavMeshTriangle* aTriangle);
    }
}
