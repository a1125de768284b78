// Path finding on a navigation mesh read from an FBX file, as levels give
// it: a hole to go around, a ramp up to a plateau, and an island that
// cannot be reached.

#include "FbxWriter.h"
#include "NavMeshBuilder.h"

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ai/NavMeshQuery.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Korvel;
using namespace AITest;
using Vec2 = CommonUtilities::Vector2<float>;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    // Ten columns of 100-unit cells, six rows: a 2 x 2 hole at cells
    // (2..3, 2..3); column 5 rises from y = 0 to y = 100 and columns 6 and 7
    // are a plateau at 100; column 8 is missing, so column 9 is an island.
    GridSpec Level()
    {
        return { .cellsX = 10,
                 .cellsZ = 6,
                 .keepCell = [](int aI, int aJ) { return aI != 8 && !(aI >= 2 && aI <= 3 && aJ >= 2 && aJ <= 3); },
                 .height = [](int aI, int) { return aI >= 6 ? 100.0f : 0.0f; } };
    }

    class NavMeshFbx : public testing::Test
    {
    protected:
        void SetUp() override
        {
            SetActorRegistry(&myRegistry);
            myScene = std::make_unique<Scene>();
            FbxLoader::Get();
            static std::atomic<int> theCount{ 0 };
            myFile = std::filesystem::temp_directory_path() / ("korvel_ai_" + std::to_string(::getpid()) + "_" + std::to_string(theCount++) + ".fbx");
        }
        void TearDown() override
        {
            myScene.reset();
            SetActorRegistry(nullptr);
            std::error_code error;
            std::filesystem::remove(myFile, error);
        }

        // The grid written as an FBX mesh. The loader turns navigation meshes
        // a quarter turn about y (engine x = -file z, engine z = file x), so
        // the file holds each corner turned back.
        std::shared_ptr<NavmeshAsset> Load(const GridSpec& aSpec)
        {
            const FbxNavmeshPart grid = MakeGridPart(aSpec);
            FbxTest::SceneWriter writer;
            FbxTest::MeshSpec mesh;
            for (const std::array<float, 4>& position : grid.vertices)
            {
                mesh.points.push_back({ position[2], position[1], -position[0] });
            }
            for (const std::vector<uint32_t>& polygon : grid.polygons)
            {
                mesh.polygons.push_back({ static_cast<int>(polygon[0]), static_cast<int>(polygon[1]), static_cast<int>(polygon[2]) });
            }
            writer.AddMesh(writer.AddNode("Floor", "Mesh"), mesh);
            const std::string bytes = writer.Binary();
            std::ofstream(myFile, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            auto asset = std::make_shared<NavmeshAsset>();
            asset->SetName("Level_NavMesh");
            EXPECT_TRUE(asset->Load(myFile));
            return asset;
        }

        PathFindingComponent* Walker(const Vec3& aPosition, std::shared_ptr<NavmeshAsset> aMesh)
        {
            myWalker = myScene->CreateActor("Knight");
            myWalker.GetTransform()->SetLocalPosition(aPosition);
            myWalker.AddComponent<AIBlackboard>();
            return myWalker.AddComponent<PathFindingComponent>(std::move(aMesh));
        }

        ActorRegistry myRegistry;
        std::unique_ptr<Scene> myScene;
        std::filesystem::path myFile;
        Actor myWalker;
    };

    // Whether the straight segment from a to b stays clear of the hole's
    // square (x and z in 200..400). Bends sit 10 units inside their portal
    // edge, which on a diagonal edge lets a leg graze the hole's corner: a
    // few units are allowed.
    bool MissesHole(const Vec2& aA, const Vec2& aB)
    {
        for (int k = 0; k <= 100; ++k)
        {
            const Vec2 p = aA + (aB - aA) * (static_cast<float>(k) / 100.0f);
            if (p.x > 205.0f && p.x < 395.0f && p.y > 205.0f && p.y < 395.0f)
            {
                return false;
            }
        }
        return true;
    }
}

TEST_F(NavMeshFbx, PathsGoRoundTheHoleUpTheRampAndNotToTheIsland)
{
    const auto mesh = Load(Level());
    ASSERT_EQ(mesh->GetNavMesh().size(), 1u);
    const NavMeshPart& part = mesh->GetNavMesh().front();
    ASSERT_EQ(part.triangles.size(), static_cast<std::size_t>((10 * 6 - 4 - 6) * 2));
    // Where the triangles lie after the turn: under a point of the level's own coordinates.
    const NavMeshTriangle* ramp = NavMeshQuery::FindTriangleBelow(mesh->GetNavMesh(), { 530, 60, 140 });
    ASSERT_NE(ramp, nullptr);
    Vec3 hit;
    const NavMeshTriangle* found = nullptr;
    ASSERT_TRUE(NavMeshQuery::Raycast(mesh->GetNavMesh(), { { 530, 160, 140 }, { 0, -1, 0 } }, hit, found, nullptr, 10240));
    EXPECT_NEAR(hit.y, 30.0f, 1e-3f); // 30 units up the 100-unit ramp

    struct Case
    {
        const char* what;
        Vec3 from;
        Vec3 goal;
        bool found;
    };
    const Case cases[] = {
        { "across the hole", { 130, 0, 310 }, { 470, 0, 290 }, true },
        { "up the ramp to the plateau", { 130, 0, 40 }, { 730, 100, 560 }, true },
        { "to the island", { 130, 0, 40 }, { 940, 100, 330 }, false },
        { "into the hole", { 130, 0, 40 }, { 310, 0, 320 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PathFindingComponent* walker = Walker(c.from, mesh);
        EXPECT_EQ(walker->RequestPath(c.goal), c.found);
        const auto& path = walker->GetPath();
        if (!c.found)
        {
            EXPECT_TRUE(path.empty());
            continue;
        }
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), Vec2(c.from.x, c.from.z));
        EXPECT_EQ(path.back(), Vec2(c.goal.x, c.goal.z));
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
        {
            EXPECT_TRUE(MissesHole(path[i], path[i + 1])) << i << ": (" << path[i].x << ", " << path[i].y << ") to (" << path[i + 1].x << ", " << path[i + 1].y << ")";
        }
    }
}
