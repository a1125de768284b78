// Simulation of the physics layer: bodies settling and following their
// poses, trigger enter and exit reports over several steps.

#include "PhysicsWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace PhysicsTest;

namespace
{
    constexpr std::uint8_t SimQuery = Phys::ShapeFlag::SimulationShape | Phys::ShapeFlag::SceneQueryShape;
    constexpr std::uint8_t Trigger = Phys::ShapeFlag::TriggerShape | Phys::ShapeFlag::SceneQueryShape;

    struct Recorder final : Phys::SimulationEventCallback
    {
        std::vector<std::string> events;
        bool throwOnce = false;
        void OnTrigger(Phys::TriggerPair* aPairs, std::uint32_t aCount) override
        {
            for (std::uint32_t i = 0; i < aCount; ++i)
            {
                const Phys::TriggerPair& pair = aPairs[i];
                std::string text = pair.status == Phys::PairFlag::NotifyTouchFound ? "enter " : "exit ";
                text += pair.otherActor != nullptr ? static_cast<const char*>(pair.otherActor->userData) : "removed";
                if (pair.flags != 0)
                {
                    text += " (removed)";
                }
                events.push_back(text);
            }
            if (throwOnce)
            {
                throwOnce = false;
                throw std::runtime_error("from the callback");
            }
        }
    };
}

TEST(PhysicsSimulation, DynamicBoxSettlesOnStaticMeshFloor)
{
    World world;
    world.AddStatic(At(0, 0, 0), Phys::TriangleMeshGeometry{ MakeFloorMesh(1000.0f) });
    Phys::RigidDynamic* box = world.AddDynamic(At(0, 200, 0), Phys::BoxGeometry{ { 50, 50, 50 } });
    world.Step(240);
    const Phys::Transform pose = box->GetGlobalPose();
    EXPECT_NEAR(pose.p.y, 50.0f, 3.0f);
    // Landing on the seam of the two triangles may push it aside a little.
    EXPECT_NEAR(pose.p.x, 0.0f, 30.0f);
    EXPECT_LT(std::abs(box->GetLinearVelocity().y), 5.0f);
}

// Boxes and hulls dropped in a column onto a two-triangle floor, beside
// its seam: the lower ones carry the ones above and must not sink through.
TEST(PhysicsSimulation, StackedBodiesStayOnMeshFloor)
{
    const std::vector<Phys::Vec3> cube = { { -20, -20, -20 }, { 20, -20, -20 }, { -20, 20, -20 }, { 20, 20, -20 },
                                           { -20, -20, 20 },  { 20, -20, 20 },  { -20, 20, 20 },  { 20, 20, 20 } };
    const struct
    {
        const char* name;
        Phys::Geometry geometry;
        float x, z;
    } cases[] = {
        { "boxes beside the seam", Phys::BoxGeometry{ { 20, 20, 20 } }, 50.0f, 0.0f },
        { "boxes on the seam", Phys::BoxGeometry{ { 20, 20, 20 } }, 10.0f, -10.0f },
        { "hulls beside the seam", Phys::ConvexMeshGeometry{ Phys::CookConvexMesh(cube, {}) }, 50.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        world.AddStatic(At(0, 0, 0), Phys::TriangleMeshGeometry{ MakeFloorMesh(400.0f) });
        std::vector<Phys::RigidDynamic*> column;
        for (int i = 0; i < 5; ++i)
        {
            column.push_back(world.AddDynamic(At(c.x, 100.0f + 60.0f * i, c.z), c.geometry));
        }
        for (int step = 0; step < 90; ++step)
        {
            world.Step();
            for (std::size_t i = 0; i < column.size(); ++i)
            {
                // Centres stay a half size (20), less what a landing presses in, above the floor.
                ASSERT_GT(column[i]->GetGlobalPose().p.y, 15.0f) << "body " << i << " at step " << step;
            }
        }
    }
}

TEST(PhysicsSimulation, GravityCanBeSwitchedOffAndStepsMustBePositive)
{
    World world;
    Phys::RigidDynamic* floating = world.AddDynamic(At(0, 200, 0), Phys::BoxGeometry{ { 10, 10, 10 } });
    floating->SetGravityDisabled(true);
    Phys::RigidDynamic* falling = world.AddDynamic(At(100, 200, 0), Phys::BoxGeometry{ { 10, 10, 10 } });
    for (const float bad : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        world.scene->Simulate(bad);
        world.scene->FetchResults(true);
    }
    EXPECT_EQ(falling->GetGlobalPose().p.y, 200.0f);
    world.Step(30);
    EXPECT_NEAR(floating->GetGlobalPose().p.y, 200.0f, 1e-3f);
    EXPECT_LT(falling->GetGlobalPose().p.y, 150.0f);
}

// Rays, overlaps and the reported pose find a falling body where the steps
// left it, whether queries come after every step, after several, or the
// body is taken out of the scene first.
TEST(PhysicsSimulation, QueriesFindSimulatedBodiesWhereTheStepsLeftThem)
{
    struct Case
    {
        const char* name;
        int stepsBetweenQueries;
        bool removeBeforeQuery;
    };
    for (const Case& c : { Case{ "a query every step", 1, false }, Case{ "a query every 7 steps", 7, false }, Case{ "removed first", 20, true } })
    {
        SCOPED_TRACE(c.name);
        World world;
        world.AddStatic(At(0, 0, 0), Phys::TriangleMeshGeometry{ MakeFloorMesh(1000.0f) });
        Phys::RigidDynamic* box = world.AddDynamic(At(300, 400, 0), Phys::BoxGeometry{ { 20, 20, 20 } });
        for (int round = 0; round < 3; ++round)
        {
            const float before = box->GetGlobalPose().p.y;
            world.Step(c.stepsBetweenQueries);
            const Phys::Transform pose = box->GetGlobalPose();
            EXPECT_LT(pose.p.y, before);
            if (c.removeBeforeQuery)
            {
                world.scene->RemoveActor(*box);
                EXPECT_EQ(box->GetGlobalPose().p.y, pose.p.y);
                world.scene->AddActor(*box);
            }
            Phys::RaycastBuffer hits;
            ASSERT_TRUE(world.scene->Raycast({ pose.p.x, 1000, pose.p.z }, { 0, -1, 0 }, 2000.0f, hits));
            EXPECT_EQ(hits.block.actor, box);
            EXPECT_NEAR(hits.block.distance, 1000.0f - (pose.p.y + 20.0f), 0.5f);
            if (c.removeBeforeQuery)
            {
                break;
            }
        }
    }
}

TEST(PhysicsSimulation, KinematicBodiesGoWhereTheyAreSetAndRaysFollow)
{
    World world;
    Phys::RigidDynamic* platform = world.AddDynamic(At(0, 0, 0), Phys::BoxGeometry{ { 50, 10, 50 } }, true);
    for (const float x : { 100.0f, 250.0f, -80.0f })
    {
        platform->SetGlobalPose(At(x, 0, 0));
        world.Step();
        EXPECT_EQ(platform->GetGlobalPose().p.x, x);
        Phys::RaycastBuffer hits;
        ASSERT_TRUE(world.scene->Raycast({ x, 100, 0 }, { 0, -1, 0 }, 200.0f, hits));
        EXPECT_EQ(hits.block.actor, platform);
        EXPECT_NEAR(hits.block.distance, 90.0f, 1e-3f);
    }
}

TEST(PhysicsTriggers, EnterAndExitOverSeveralStepsForEveryPair)
{
    Recorder recorder;
    World world(&recorder);
    char triggerName[] = "trigger";
    Phys::RigidActor* trigger = world.AddStatic(At(0, 0, 0), Phys::BoxGeometry{ { 100, 100, 100 } }, Trigger);
    trigger->userData = triggerName;
    char aName[] = "a";
    char bName[] = "b";
    char queryName[] = "query-only";
    Phys::RigidDynamic* a = world.AddDynamic(At(-300, 0, 0), Phys::BoxGeometry{ { 10, 10, 10 } }, true);
    Phys::RigidDynamic* b = world.AddDynamic(At(300, 0, 0), Phys::BoxGeometry{ { 10, 10, 10 } }, true);
    Phys::RigidDynamic* queryOnly = world.AddDynamic(At(0, 0, 0), Phys::BoxGeometry{ { 10, 10, 10 } }, true, Phys::ShapeFlag::SceneQueryShape);
    a->userData = aName;
    b->userData = bName;
    queryOnly->userData = queryName;

    struct Frame
    {
        float ax, bx;
        std::vector<std::string> expected;
    };
    const Frame frames[] = {
        { -300, 300, {} },
        { 0, 0, { "enter a", "enter b" } }, // two pairs in one step: both delivered
        { 50, -50, {} },                    // still inside: nothing new
        { 300, 0, { "exit a" } },
        { 300, 300, { "exit b" } },
        { 0, 300, { "enter a" } },
    };
    for (const Frame& frame : frames)
    {
        recorder.events.clear();
        a->SetGlobalPose(At(frame.ax, 0, 0));
        b->SetGlobalPose(At(frame.bx, 0, 0));
        world.Step();
        EXPECT_EQ(recorder.events, frame.expected) << "a at " << frame.ax << ", b at " << frame.bx;
    }

    // Removing an actor inside the trigger reports a lost pair marked removed.
    recorder.events.clear();
    world.scene->RemoveActor(*a);
    world.Step();
    EXPECT_EQ(recorder.events, std::vector<std::string>{ "exit removed (removed)" });
    world.scene->AddActor(*a);
}

TEST(PhysicsTriggers, ExceptionFromTheCallbackLeavesTheSceneWorking)
{
    Recorder recorder;
    World world(&recorder);
    world.AddStatic(At(0, 0, 0), Phys::BoxGeometry{ { 100, 100, 100 } }, Trigger);
    char name[] = "body";
    Phys::RigidDynamic* body = world.AddDynamic(At(0, 0, 0), Phys::BoxGeometry{ { 10, 10, 10 } }, true);
    body->userData = name;
    recorder.throwOnce = true;
    world.scene->Simulate(1.0f / 60.0f);
    EXPECT_THROW(world.scene->FetchResults(true), std::runtime_error);
    recorder.events.clear();
    body->SetGlobalPose(At(500, 0, 0));
    world.Step();
    EXPECT_EQ(recorder.events, std::vector<std::string>{ "exit body" });
}

// A controller moved through a trigger within one move (a long frame of a
// fall) is reported entering and leaving it at the next step; the sweep
// covers only the path the controller really took.
TEST(PhysicsTriggers, AControllerReportsTriggersItSweptThrough)
{
    struct TriggersTouch final : Phys::QueryFilterCallback
    {
        Phys::QueryHitType PreFilter(const Phys::FilterData&, const Phys::Shape* aShape, const Phys::RigidActor*, std::uint32_t&) override
        {
            return (aShape->GetFlags() & Phys::ShapeFlag::TriggerShape) != 0 ? Phys::QueryHitType::Touch : Phys::QueryHitType::Block;
        }
        Phys::QueryHitType PostFilter(const Phys::FilterData&, const Phys::RaycastHit&) override { return Phys::QueryHitType::Block; }
    };
    struct Case
    {
        const char* name;
        Phys::Vec3 triggerHalf;
        float floorTop; // a floor below the start, or none when above it
        Phys::Vec3 start;
        Phys::Vec3 move;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "falls through a thin volume", { 500, 20, 500 }, 1e9f, { 0, 500, 0 }, { 0, -1000, 0 }, { "enter walker", "exit walker" } },
        { "falls into it", { 500, 20, 500 }, 1e9f, { 0, 500, 0 }, { 0, -500, 0 }, { "enter walker" } },
        { "runs through a thin wall", { 20, 200, 500 }, 1e9f, { -500, 0, 0 }, { 1000, 0, 0 }, { "enter walker", "exit walker" } },
        { "falls past its side", { 500, 20, 500 }, 1e9f, { 800, 500, 0 }, { 0, -1000, 0 }, {} },
        { "lands on a floor above it", { 500, 20, 500 }, 200.0f, { 0, 500, 0 }, { 0, -1000, 0 }, {} },
        { "lands on a floor below it", { 500, 20, 500 }, -300.0f, { 0, 500, 0 }, { 0, -3000, 0 }, { "enter walker", "exit walker" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        World world(&recorder);
        char triggerName[] = "trigger";
        world.AddStatic(At(0, 0, 0), Phys::BoxGeometry{ c.triggerHalf }, Trigger)->userData = triggerName;
        if (c.floorTop < 1e8f)
        {
            world.AddStatic(At(0, c.floorTop - 50.0f, 0), Phys::BoxGeometry{ { 2000, 50, 2000 } });
        }
        Phys::Controller* walker = world.AddCapsuleController(c.start.x, c.start.y, c.start.z);
        ASSERT_NE(walker, nullptr);
        char walkerName[] = "walker";
        walker->GetActor()->userData = walkerName;
        world.Step();
        ASSERT_TRUE(recorder.events.empty());

        TriggersTouch filter;
        Phys::ControllerFilters filters;
        filters.filterCallback = &filter;
        walker->Move(c.move, 0.01f, 0.5f, filters);
        world.Step();
        EXPECT_EQ(recorder.events, c.expected);
        // Reported once: the next step has nothing new.
        recorder.events.clear();
        world.Step();
        EXPECT_TRUE(recorder.events.empty());
    }
}
