// Navigation-mesh queries on meshes built in code: rays against triangles,
// hinted searches, A*, portals and funnel smoothing.

#include "NavMeshBuilder.h"

#include <Korvel/ai/NavMeshQuery.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>

using namespace Korvel;
using namespace AITest;
using Vec2 = CommonUtilities::Vector2<float>;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    // Every downward ray starts above the floor and points straight down the y axis, so a hit on
    // the flat grids lands at the origin's x and z with the floor's y of 0.
    const Vec3 Down(0.0f, -1.0f, 0.0f);

    // The cheapest cost of any route between two triangles of the first part,
    // over centre-to-centre steps (Dijkstra).
    float CheapestCost(const NavMesh& aMesh, int32_t aStart, int32_t aGoal)
    {
        // Only part 0 is searched, and each neighbour value is used directly as a position in this
        // vector, so the helper relies on a triangle's neighbour indices matching its place in the
        // list.
        const auto& triangles = aMesh[0].triangles;
        std::vector<float> cost(triangles.size(), std::numeric_limits<float>::infinity());
        using Entry = std::pair<float, int32_t>;
        // std::greater turns the queue into a min-heap on (cost, index), so the cheapest open
        // triangle comes out first, and ties go to the smaller index.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        cost[static_cast<size_t>(aStart)] = 0.0f;
        open.push({ 0.0f, aStart });
        while (!open.empty())
        {
            const auto [c, index] = open.top();
            open.pop();
            // A triangle can be pushed again each time its cost drops; the older, dearer entries
            // stay in the heap and are skipped here instead of being removed.
            if (c > cost[static_cast<size_t>(index)])
            {
                continue;
            }
            for (const int32_t n : triangles[static_cast<size_t>(index)].neighbours)
            {
                const float next = c + (triangles[static_cast<size_t>(index)].centre - triangles[static_cast<size_t>(n)].centre).Length();
                if (next < cost[static_cast<size_t>(n)])
                {
                    cost[static_cast<size_t>(n)] = next;
                    open.push({ next, n });
                }
            }
        }
        // A goal that cannot be reached keeps its infinite cost, and start equal to goal gives 0.
        return cost[static_cast<size_t>(aGoal)];
    }

    // Uses the same centre-to-centre distance as CheapestCost, so a corridor that FindPath returns
    // can be compared with the Dijkstra minimum; a corridor of zero or one triangle costs 0.
    float CorridorCost(const std::vector<NavMeshTriangle>& aCorridor)
    {
        float cost = 0.0f;
        for (size_t i = 1; i < aCorridor.size(); ++i)
        {
            cost += (aCorridor[i].centre - aCorridor[i - 1].centre).Length();
        }
        return cost;
    }

    bool AreNeighbours(const NavMeshTriangle& aA, const NavMeshTriangle& aB)
    {
        // Looks only in aA's list for aB's index, so the check is one-directional.
        return std::find(aA.neighbours.begin(), aA.neighbours.end(), aB.index) != aA.neighbours.end();
    }

    // The triangle of a grid cell: 0 below its diagonal (x > z inside the cell), 1 above.
    int32_t GridTriangle(int aCellsX, int aI, int aJ, int aHalf)
    {
        // Follows MakeGridPart's order (rows by j, then i, two triangles per cell), so it is right
        // only while no earlier cell was left out. Example: cellsX 10, cell (9, 0), half 0 gives 2
        // * 9 + 0 = 18.
        return 2 * (aJ * aCellsX + aI) + aHalf;
    }

    // Reads rim[w + 1], so aWedges may be at most 8; six wedges cover 270 degrees, from (100,
    // -100) round to (-100, -100).
    std::shared_ptr<NavmeshAsset> Fan(const Vec3& aCentre, int aWedges)
    {
        // Wedges of 45 degrees around the centre, starting at -45 degrees;
        // the rim points lie on the square of half side 100.
        FbxNavmeshPart part;
        // Every call appends a new vertex and returns its index, so two triangles share a corner
        // only when they reuse the same returned index.
        const auto add = [&part](float aX, float aZ) {
            part.vertices.push_back({ aX, 0.0f, aZ, 1.0f });
            return static_cast<uint32_t>(part.vertices.size() - 1);
        };
        const uint32_t centre = add(aCentre.x, aCentre.z);
        const float rim[][2] = { { 100, -100 }, { 100, 0 }, { 100, 100 }, { 0, 100 }, { -100, 100 }, { -100, 0 }, { -100, -100 }, { 0, -100 }, { 100, -100 } };
        // previous carries the last rim vertex into the next wedge, so neighbouring wedges share
        // the edge from the centre to that rim point.
        uint32_t previous = add(aCentre.x + rim[0][0], aCentre.z + rim[0][1]);
        for (int w = 0; w < aWedges; ++w)
        {
            const uint32_t next = add(aCentre.x + rim[w + 1][0], aCentre.z + rim[w + 1][1]);
            part.polygons.push_back({ centre, previous, next });
            previous = next;
        }
        return MakeNavMesh({ part });
    }
}

TEST(NavMeshQuery, RaysHitTheNearestTriangleStrictlyInside)
{
    // Two cells of 100 units give four triangles: 0 and 1 in cell (0, 0), 2 and 3 in cell (1, 0).
    const auto asset = MakeGridNavMesh({ .cellsX = 2, .cellsZ = 1 });
    const NavMesh& mesh = asset->GetNavMesh();
    struct Case
    {
        const char* what;
        Vec3 origin;
        Vec3 direction;
        int32_t triangle; // -1: no hit
    };
    const Case cases[] = {
        { "below the diagonal", { 30, 100, 10 }, Down, 0 },
        { "above the diagonal", { 10, 100, 30 }, Down, 1 },
        { "second cell", { 180, 100, 20 }, Down, 2 },
        { "on the diagonal", { 50, 100, 50 }, Down, -1 },
        { "on the edge between cells", { 100, 100, 50 }, Down, -1 },
        { "starting below and pointing down", { 30, -10, 10 }, Down, -1 },
        { "pointing up", { 30, 100, 10 }, { 0, 1, 0 }, -1 },
        { "beside the mesh", { 250, 100, 50 }, Down, -1 },
        // Parallel to the floor, inside its plane: no single point to test.
        { "lying in the plane", { -50, 0, 10 }, { 1, 0, 0 }, -1 },
        { "parallel above the plane", { -50, 5, 10 }, { 1, 0, 0 }, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vec3 point(-1, -1, -1);
        // The point and triangle start at sentinel values, so a miss can be shown to reset the
        // triangle to null while leaving the point untouched.
        const NavMeshTriangle* triangle = &mesh[0].triangles[3];
        // A null hint searches the whole mesh.
        const bool hit = NavMeshQuery::Raycast(mesh, { c.origin, c.direction }, point, triangle, nullptr, 10240);
        EXPECT_EQ(hit, c.triangle >= 0);
        if (c.triangle < 0)
        {
            EXPECT_EQ(triangle, nullptr);
            EXPECT_EQ(point, Vec3(-1, -1, -1));
            continue;
        }
        ASSERT_NE(triangle, nullptr);
        EXPECT_EQ(triangle->index, c.triangle);
        // Because the floor is at y = 0, the expected hit is the origin dropped straight onto it.
        EXPECT_EQ(point, Vec3(c.origin.x, 0, c.origin.z));
    }
    EXPECT_EQ(NavMeshQuery::FindTriangleBelow(mesh, { 30, 0, 10 }), &mesh[0].triangles[0]);
    // The floor lies above this point, so nothing is found below it.
    EXPECT_EQ(NavMeshQuery::FindTriangleBelow(mesh, { 30, -150, 10 }), nullptr);
}

TEST(NavMeshQuery, RaysTakeTheNearestHitOverAllParts)
{
    // Two single-cell parts cover the same square, the second one 50 units higher.
    const auto asset = MakeNavMesh({ MakeGridPart({ .cellsX = 1, .cellsZ = 1 }), MakeGridPart({ .cellsX = 1, .cellsZ = 1, .height = [](int, int) { return 50.0f; } }) });
    const NavMesh& mesh = asset->GetNavMesh();
    Vec3 point;
    const NavMeshTriangle* triangle = nullptr;
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh, { { 30, 100, 10 }, Down }, point, triangle, nullptr, 10240));
    EXPECT_EQ(NavMeshQuery::FindPart(mesh, triangle), 1);
    EXPECT_EQ(point.y, 50.0f);
    // From y = 20 the ray starts below part 1, so only part 0 at y = 0 lies ahead of it.
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh, { { 30, 20, 10 }, Down }, point, triangle, nullptr, 10240));
    EXPECT_EQ(NavMeshQuery::FindPart(mesh, triangle), 0);

    // A hint searches its own part only.
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh, { { 30, 20, 10 }, Down }, point, triangle, &mesh[1].triangles[1], 10240) == false);
    // Part 1 is nearer to this origin, yet the hint keeps the search inside part 0.
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh, { { 30, 100, 10 }, Down }, point, triangle, &mesh[0].triangles[1], 10240));
    EXPECT_EQ(NavMeshQuery::FindPart(mesh, triangle), 0);
}

TEST(NavMeshQuery, HintedSearchesStopAfterTheirCount)
{
    // A strip of 10 cells; the hint sits at one end, the point at the other.
    const auto asset = MakeGridNavMesh({ .cellsX = 10, .cellsZ = 1 });
    // Ten cells give 20 triangles. The target x = 980, z = 10 lies in cell 9 with x > z inside the
    // cell, so it hits triangle 18.
    const NavMesh& mesh = asset->GetNavMesh();
    const NavMeshTriangle* hint = &mesh[0].triangles[0];
    Vec3 point;
    const NavMeshTriangle* triangle = nullptr;
    // Five triangles are too few to walk from the hint at one end to the other end; 1080 is
    // enough.
    EXPECT_FALSE(NavMeshQuery::Raycast(mesh, { { 980, 100, 10 }, Down }, point, triangle, hint, 5));
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh, { { 980, 100, 10 }, Down }, point, triangle, hint, 1080));
    EXPECT_EQ(triangle->index, GridTriangle(10, 9, 0, 0));
    // The hint itself is taken first.
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh, { { 30, 100, 10 }, Down }, point, triangle, hint, 1));
    EXPECT_EQ(triangle, hint);
    // A count of 0 fails even when the point lies over the hint itself.
    EXPECT_FALSE(NavMeshQuery::Raycast(mesh, { { 30, 100, 10 }, Down }, point, triangle, hint, 0));
}

TEST(NavMeshQuery, FindPathReturnsTheCheapestCorridor)
{
    // A 6 x 6 grid with a 3 x 2 block of cells missing in the middle.
    GridSpec spec{ .cellsX = 6, .cellsZ = 6, .keepCell = [](int aI, int aJ) { return !(aI >= 1 && aI <= 3 && aJ >= 2 && aJ <= 3); } };
    const auto asset = MakeGridNavMesh(spec);
    const NavMesh& mesh = asset->GetNavMesh();
    // The result is dereferenced without a check, so every route point must lie strictly inside a
    // triangle.
    const auto below = [&mesh](float aX, float aZ) { return NavMeshQuery::FindTriangleBelow(mesh, { aX, 0, aZ })->index; };
    const std::pair<Vec2, Vec2> routes[] = {
        { { 210, 130 }, { 230, 470 } }, // across the block
        { { 30, 20 }, { 570, 580 } },   // corner to corner
        { { 20, 310 }, { 580, 310 } },  // beside the block
    };
    for (const auto& [from, to] : routes)
    {
        const int32_t start = below(from.x, from.y);
        const int32_t goal = below(to.x, to.y);
        std::vector<NavMeshTriangle> corridor;
        ASSERT_TRUE(NavMeshQuery::FindPath(mesh, start, goal, corridor));
        ASSERT_GE(corridor.size(), 2u);
        EXPECT_EQ(corridor.front().index, start);
        EXPECT_EQ(corridor.back().index, goal);
        for (size_t i = 1; i < corridor.size(); ++i)
        {
            EXPECT_TRUE(AreNeighbours(corridor[i - 1], corridor[i])) << i;
        }
        // Matching the Dijkstra minimum within tolerance shows that the corridor is a cheapest
        // route under the centre-to-centre metric.
        EXPECT_NEAR(CorridorCost(corridor), CheapestCost(mesh, start, goal), 1e-2f);
    }

    std::vector<NavMeshTriangle> single;
    // Index 7 is half 1 of cell (3, 0), which is kept, and start equal to goal gives a corridor of
    // just that triangle.
    ASSERT_TRUE(NavMeshQuery::FindPath(mesh, 7, 7, single));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].index, 7);
}

TEST(NavMeshQuery, FindPathFailsWithoutARouteAndKeepsTheList)
{
    // Two islands: the middle column of cells is missing.
    const auto asset = MakeGridNavMesh({ .cellsX = 5, .cellsZ = 2, .keepCell = [](int aI, int) { return aI != 2; } });
    const NavMesh& mesh = asset->GetNavMesh();
    // The list is seeded with a sentinel entry, so every failing call below can be shown to leave
    // it unchanged.
    std::vector<NavMeshTriangle> corridor(1);
    corridor[0].index = 99;
    // Eight kept cells give 16 triangles; the last one sits in cell (4, 1) on the other island.
    // The calls that follow pass an index out of range, a negative start and an empty mesh.
    EXPECT_FALSE(NavMeshQuery::FindPath(mesh, 0, static_cast<int32_t>(mesh[0].triangles.size() - 1), corridor));
    EXPECT_FALSE(NavMeshQuery::FindPath(mesh, 0, 1000, corridor));
    EXPECT_FALSE(NavMeshQuery::FindPath(mesh, -1, 0, corridor));
    EXPECT_FALSE(NavMeshQuery::FindPath(NavMesh(), 0, 0, corridor));
    ASSERT_EQ(corridor.size(), 1u);
    EXPECT_EQ(corridor[0].index, 99);
}

TEST(NavMeshQuery, PortalsAreSeenFromTheFirstTriangle)
{
    // No cell is left out, so GridTriangle's indices hold. Portal coordinates are (world x, world
    // z).
    const auto asset = MakeGridNavMesh({ .cellsX = 2, .cellsZ = 2 });
    const NavMesh& mesh = asset->GetNavMesh();
    const auto& t = mesh[0].triangles;
    struct Case
    {
        const char* what;
        int32_t from;
        int32_t to;
        Vec2 left;
        Vec2 right;
    };
    // The case with nothing shared is worked like this: the centres are (33.3, 66.7) and (166.7,
    // 33.3), and their middle is (100, 50).
    const Case cases[] = {
        // Heading +x from cell (0,0) into cell (1,0): left is +z.
        { "edge towards +x", GridTriangle(2, 0, 0, 0), GridTriangle(2, 1, 0, 1), { 100, 100 }, { 100, 0 } },
        { "the same edge back", GridTriangle(2, 1, 0, 1), GridTriangle(2, 0, 0, 0), { 100, 0 }, { 100, 100 } },
        { "across a diagonal", GridTriangle(2, 0, 0, 0), GridTriangle(2, 0, 0, 1), { 0, 0 }, { 100, 100 } },
        // Triangles that only touch at a corner give that corner.
        { "one shared corner", GridTriangle(2, 0, 0, 0), GridTriangle(2, 1, 1, 1), { 100, 100 }, { 100, 100 } },
        // Triangles apart give the middle of their centres.
        { "nothing shared", GridTriangle(2, 0, 0, 1), GridTriangle(2, 1, 0, 0), { 100, 50 }, { 100, 50 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const NavPortal portal = NavMeshQuery::GetPortal(mesh, t[static_cast<size_t>(c.from)], t[static_cast<size_t>(c.to)]);
        EXPECT_NEAR(portal.left.x, c.left.x, 1e-3f);
        EXPECT_NEAR(portal.left.y, c.left.y, 1e-3f);
        EXPECT_NEAR(portal.right.x, c.right.x, 1e-3f);
        EXPECT_NEAR(portal.right.y, c.right.y, 1e-3f);
    }
}

TEST(NavMeshQuery, SmoothPathKeepsOnlyTheCornersToBendAround)
{
    {
        // A straight strip: start and goal only.
        const auto asset = MakeGridNavMesh({ .cellsX = 5, .cellsZ = 1 });
        const NavMesh& mesh = asset->GetNavMesh();
        std::vector<NavMeshTriangle> corridor;
        ASSERT_TRUE(NavMeshQuery::FindPath(mesh, 0, GridTriangle(5, 4, 0, 0), corridor));
        // The path is seeded with (-1, -1) to show that SmoothPath appends to the list instead of
        // clearing it.
        std::vector<Vec2> path{ { -1, -1 } };
        NavMeshQuery::SmoothPath(mesh, path, { 10, 40 }, { 490, 60 }, corridor);
        // The straight segment from (10, 40) to (490, 60) stays inside the strip, so no bend is
        // added.
        EXPECT_EQ(path, (std::vector<Vec2>{ { -1, -1 }, { 10, 40 }, { 490, 60 } }));
    }
    {
        // An L: cells (0,0), (1,0) and (1,1); the inner corner is (100, 100).
        const auto asset = MakeGridNavMesh({ .cellsX = 2, .cellsZ = 2, .keepCell = [](int aI, int aJ) { return !(aI == 0 && aJ == 1); } });
        const NavMesh& mesh = asset->GetNavMesh();
        // A cell is left out, so GridTriangle no longer matches the triangle order; the end
        // triangles are found by point instead.
        const int32_t start = NavMeshQuery::FindTriangleBelow(mesh, { 20, 0, 50 })->index;
        const int32_t goal = NavMeshQuery::FindTriangleBelow(mesh, { 150, 0, 180 })->index;
        std::vector<NavMeshTriangle> corridor;
        ASSERT_TRUE(NavMeshQuery::FindPath(mesh, start, goal, corridor));
        std::vector<Vec2> path;
        NavMeshQuery::SmoothPath(mesh, path, { 20, 50 }, { 150, 180 }, corridor);
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(path.front(), Vec2(20, 50));
        EXPECT_EQ(path.back(), Vec2(150, 180));
        // 10 units from the corner along a portal edge, away from the corner
        // and so not over the missing cell.
        const Vec2 corner(100, 100);
        EXPECT_NEAR((path[1] - corner).Length(), 10.0f, 1e-4f);
        // The missing cell is the square with x < 100 and z > 100, so the bend must fall outside
        // that square.
        EXPECT_TRUE(path[1].x >= 100.0f || path[1].y <= 100.0f) << path[1].x << ", " << path[1].y;
    }
    {
        // A single triangle: start and goal.
        const auto asset = MakeGridNavMesh({ .cellsX = 1, .cellsZ = 1 });
        std::vector<Vec2> path;
        // A corridor of one triangle gives no portal to bend at.
        NavMeshQuery::SmoothPath(asset->GetNavMesh(), path, { 1, 2 }, { 3, 4 }, { asset->GetNavMesh()[0].triangles[0] });
        EXPECT_EQ(path, (std::vector<Vec2>{ { 1, 2 }, { 3, 4 } }));
    }
}

TEST(NavMeshQuery, SmoothPathEndingOnTheCornerItBendsAroundStopsAtTheGoal)
{
    // A fan around (0, 0) turning through 270 degrees; the goal is the
    // centre, so after bending around it every later portal starts at the
    // apex and the funnel's restart runs to the end of the portal list.
    const auto asset = Fan({ 0, 0, 0 }, 6);
    const NavMesh& mesh = asset->GetNavMesh();
    std::vector<NavMeshTriangle> corridor;
    ASSERT_TRUE(NavMeshQuery::FindPath(mesh, 0, 5, corridor));
    // Each wedge touches only the wedges on either side, so the corridor has to pass through all
    // six wedges in order.
    ASSERT_EQ(corridor.size(), 6u);
    std::vector<Vec2> path;
    NavMeshQuery::SmoothPath(mesh, path, { 80, -20 }, { 0, 0 }, corridor);
    // (10, 0) is 10 units out from the centre along the first portal edge, which runs from the
    // centre towards rim point (100, 0).
    EXPECT_EQ(path, (std::vector<Vec2>{ { 80, -20 }, { 10, 0 }, { 0, 0 } }));
}
