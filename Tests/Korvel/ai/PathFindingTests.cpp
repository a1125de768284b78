// The path-finding component: the straight probe, the search, failures and
// the restore entry, on navigation meshes built in code.

#include "NavMeshBuilder.h"

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ai/NavMeshQuery.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Korvel;
using namespace AITest;
using Vec2 = CommonUtilities::Vector2<float>;
using Vec3 = CommonUtilities::Vector3<float>;
using Path = std::vector<Vec2>;

namespace
{
    class PathFindingTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            SetActorRegistry(&myRegistry);
            myScene = std::make_unique<Scene>();
        }
        void TearDown() override
        {
            myScene.reset();
            SetActorRegistry(nullptr);
        }

        PathFindingComponent* MakeWalker(const Vec3& aPosition, std::shared_ptr<NavmeshAsset> aMesh)
        {
            myWalker = myScene->CreateActor("Knight");
            myWalker.GetTransform()->SetLocalPosition(aPosition);
            myWalker.AddComponent<AIBlackboard>();
            return myWalker.AddComponent<PathFindingComponent>(std::move(aMesh));
        }

        void MoveWalker(const Vec3& aPosition) { myWalker.GetTransform()->SetLocalPosition(aPosition); }

        ActorRegistry myRegistry;
        std::unique_ptr<Scene> myScene;
        Actor myWalker;
    };

    // A U of cells around a gap: the bottom row of 5 cells and both end
    // columns; cells (1..3, 1..3) are missing.
    GridSpec UShape()
    {
        return { .cellsX = 5, .cellsZ = 4, .keepCell = [](int aI, int aJ) { return aJ == 0 || aI == 0 || aI == 4; } };
    }
}

TEST_F(PathFindingTest, FirstRequestSearchesThenTheProbeWalksStraight)
{
    const auto mesh = MakeGridNavMesh({ .cellsX = 6, .cellsZ = 6 });
    PathFindingComponent* walker = MakeWalker({ 30, 0, 20 }, mesh);
    EXPECT_EQ(walker->GetCurrentTriangle(), nullptr);
    ASSERT_TRUE(walker->RequestPath({ 560, 0, 570 }));
    // No triangle known yet, so no probe: the search found the start triangle.
    EXPECT_EQ(walker->GetCurrentTriangle(), NavMeshQuery::FindTriangleBelow(mesh->GetNavMesh(), { 30, 0, 20 }));
    ASSERT_GE(walker->GetPath().size(), 2u);
    EXPECT_EQ(walker->GetPath().front(), Vec2(30, 20));
    EXPECT_EQ(walker->GetPath().back(), Vec2(560, 570));

    // Known triangle, open floor: the probe's two-point path, without a new start triangle.
    MoveWalker({ 420, 0, 330 });
    const NavMeshTriangle* before = walker->GetCurrentTriangle();
    ASSERT_TRUE(walker->RequestPath({ 80, 0, 90 }));
    EXPECT_EQ(walker->GetPath(), (Path{ { 420, 330 }, { 80, 90 } }));
    EXPECT_EQ(walker->GetCurrentTriangle(), before);

    // A goal closer than a step still has floor under the first probe point.
    ASSERT_TRUE(walker->RequestPath({ 450, 0, 340 }));
    EXPECT_EQ(walker->GetPath(), (Path{ { 420, 330 }, { 450, 340 } }));
}

TEST_F(PathFindingTest, AProbeOverAGapFallsBackToTheSearch)
{
    const auto mesh = MakeGridNavMesh(UShape());
    // Points off the cells' diagonals: a point on an edge lies in no triangle.
    PathFindingComponent* walker = MakeWalker({ 30, 0, 360 }, mesh);
    // Prime the current triangle with a short request along the column.
    ASSERT_TRUE(walker->RequestPath({ 30, 0, 250 }));
    ASSERT_NE(walker->GetCurrentTriangle(), nullptr);
    // Straight across the gap to the other column: the probe finds no floor.
    ASSERT_TRUE(walker->RequestPath({ 470, 0, 350 }));
    const Path& path = walker->GetPath();
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.front(), Vec2(30, 360));
    EXPECT_EQ(path.back(), Vec2(470, 350));
    // Every bend lies on the floor's inner corners' edges, down by the bottom row.
    for (size_t i = 1; i + 1 < path.size(); ++i)
    {
        EXPECT_LE(path[i].y, 100.0f + 1e-3f) << i;
    }
}

TEST_F(PathFindingTest, FailedRequestsKeepOrClearThePath)
{
    // Two islands: columns 0-1 and 3-4 of a 5 x 2 grid.
    const auto mesh = MakeGridNavMesh({ .cellsX = 5, .cellsZ = 2, .keepCell = [](int aI, int) { return aI != 2; } });
    PathFindingComponent* walker = MakeWalker({ 30, 0, 20 }, mesh);

    struct Case
    {
        const char* what;
        Vec3 goal;
        bool clears;
    };
    const Case cases[] = {
        { "goal over the gap", { 250, 0, 100 }, false },
        { "goal beside the mesh", { 900, 0, 100 }, false },
        { "goal far below the floor", { 150, -500, 170 }, false },
        { "goal where the walker stands", { 30, 0, 20 }, false },
        { "goal on the other island", { 450, 0, 130 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(walker->RequestPath({ 150, 0, 170 }));
        const Path kept = walker->GetPath();
        EXPECT_FALSE(walker->RequestPath(c.goal));
        EXPECT_EQ(walker->GetPath().empty(), c.clears);
        if (!c.clears)
        {
            EXPECT_EQ(walker->GetPath(), kept);
        }
    }

    // Without a mesh nothing is found; a walker off the mesh has no start triangle.
    PathFindingComponent* lost = MakeWalker({ 30, 0, 20 }, nullptr);
    EXPECT_FALSE(lost->RequestPath({ 150, 0, 170 }));
    PathFindingComponent* offMesh = MakeWalker({ 900, 0, 20 }, mesh);
    EXPECT_FALSE(offMesh->RequestPath({ 150, 0, 170 }));
    EXPECT_EQ(offMesh->GetCurrentTriangle(), nullptr);
}

TEST_F(PathFindingTest, TheRestoreEntryForgetsThePath)
{
    const auto mesh = MakeGridNavMesh({ .cellsX = 4, .cellsZ = 4 });
    PathFindingComponent* walker = MakeWalker({ 30, 0, 20 }, mesh);
    ASSERT_TRUE(walker->RequestPath({ 350, 0, 360 }));
    ASSERT_NE(walker->GetCurrentTriangle(), nullptr);
    SaveDataComponent* saveData = myWalker.GetComponent<SaveDataComponent>();
    ASSERT_EQ(saveData->GetRestoreList().GetSize(), 1u);

    // The entry finds the component again through the actor.
    Actor other = myScene->CreateActor("Other");
    other.AddComponent<PathFindingComponent>(mesh);
    saveData = myWalker.GetComponent<SaveDataComponent>();
    saveData->GetRestoreList().Invoke();
    walker = myWalker.GetComponent<PathFindingComponent>();
    EXPECT_TRUE(walker->GetPath().empty());
    EXPECT_EQ(walker->GetCurrentTriangle(), nullptr);
    std::int32_t state = -1;
    ASSERT_TRUE(myWalker.GetComponent<AIBlackboard>()->GetValue("PathState", state));
    EXPECT_EQ(state, 0);
}
