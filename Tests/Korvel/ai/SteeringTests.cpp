// Steering: the arrive rule, path following, edge and wall avoidance on a
// small physics scene, the controller component's modes and sum, and the
// steering component's limits, fall, facing and tuning switch.

#include "AITestScene.h"
#include "NavMeshBuilder.h"

#include <Korvel/ai/AIControllerComponent.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/ai/SteeringControllers.h>

#include <cmath>

using namespace Korvel;
using namespace AITest;
using Vec4 = CommonUtilities::Vector4<float>;

namespace
{
    // Calm tuning for the rule tests: MaxSpeed 400, MaxDecel 800, R = 100.
    constexpr const char* RuleSettings = R"({
        "Movement": {"SlowDownRadius": 100.0},
        "CalmMovement": {"MaxSteeringForce": 100.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 400.0, "MaxDecel": 800.0},
        "AlertedMovement": {"MaxSteeringForce": 300.0, "SteeringForceMultiplier": 2.0, "MaxSpeed": 600.0, "MaxDecel": 900.0}
    })";

    // A controller that asks for a fixed force.
    class FixedForce : public Controller
    {
    public:
        explicit FixedForce(const Vec4& aForce) : Controller(9, 1.0f, true, {}), myForce(aForce) {}
        Vec4 Calculate(const Actor&) override { return myForce; }
        Vec4 GetSteering(const Actor&, const Vec4&) override { return myForce; }
        Vec4 myForce;
    };

    class SteeringTest : public AIScene
    {
    protected:
        // A knight at aPosition with the settings, a blackboard, an AI
        // controller and a steering component, in a started scene.
        Actor MakeKnight(const Vec3& aPosition, const char* aSettings = RuleSettings, bool aCharacter = false)
        {
            Actor knight = aCharacter ? AddCharacter("Knight", aPosition) : myScene->CreateActor("Knight");
            knight.GetTransform()->SetLocalPosition(aPosition);
            knight.AddComponent<AIBlackboard>();
            GiveSettings(knight, aSettings);
            knight.AddComponent<AIControllerComponent>();
            knight.AddComponent<SteeringBehaviourComponent>();
            if (!myScene->IsStarted())
            {
                myScene->Start();
            }
            return knight;
        }

        static SteeringBehaviourComponent& Steering(const Actor& aActor) { return *aActor.GetComponent<SteeringBehaviourComponent>(); }
    };

    void ExpectNear(const Vec4& aActual, const Vec4& aExpected, float aTolerance = 1e-3f)
    {
        EXPECT_NEAR(aActual.x, aExpected.x, aTolerance);
        EXPECT_NEAR(aActual.y, aExpected.y, aTolerance);
        EXPECT_NEAR(aActual.z, aExpected.z, aTolerance);
        EXPECT_NEAR(aActual.w, aExpected.w, aTolerance);
    }
}

TEST_F(SteeringTest, ArriveSlowsDownAndStops)
{
    Actor knight = MakeKnight({ 0, 0, 0 });
    struct Case
    {
        const char* what;
        float distance;
        float speedAlongZ;
        float expectedSpeed;
    };
    const Case cases[] = {
        { "24 units: stop", 24.0f, 0.0f, 0.0f },
        { "25 units: slow-down branch", 25.0f, 0.0f, 400.0f * 625.0f / 10000.0f },
        { "50 units at rest", 50.0f, 0.0f, 100.0f },
        { "at the radius: full speed", 100.0f, 0.0f, 400.0f },
        { "far: full speed", 300.0f, 0.0f, 400.0f },
        // Braking distance 300^2 / 1600 = 56.25 exceeds 50: brake now.
        { "50 units, too fast to stop in time", 50.0f, 300.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Steering(knight).SetVelocity({ 0, 0, c.speedAlongZ });
        const Vec4 target(0, 0, c.distance, 1);
        ExpectNear(ArriveVelocity(knight, target), { 0, 0, c.expectedSpeed, 0 });
        ArriveController arrive;
        arrive.SetTarget(target);
        // The arrive force takes one and a half times the velocity off.
        ExpectNear(arrive.GetSteering(knight, Steering(knight).GetVelocity()), { 0, 0, c.expectedSpeed - 1.5f * c.speedAlongZ, 0 });
        arrive.Disable();
        ExpectNear(arrive.GetSteering(knight, Steering(knight).GetVelocity()), {});
    }
    ExpectNear(SeekVelocity(knight, { 0, 0, 24, 1 }), { 0, 0, 400, 0 });

    // The radius comes from the settings; without it, 100.
    Actor wide = MakeKnight({ 1000, 0, 0 }, R"({"Movement": {"SlowDownRadius": 200.0},
        "CalmMovement": {"MaxSteeringForce": 1.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 400.0, "MaxDecel": 800.0}})");
    ExpectNear(ArriveVelocity(wide, { 1000, 0, 50, 1 }), { 0, 0, 400.0f * 2500.0f / 40000.0f, 0 });
    Actor plain = MakeKnight({ 2000, 0, 0 }, R"({"Movement": {"SlowDownRadius": 200},
        "CalmMovement": {"MaxSteeringForce": 1.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 400.0, "MaxDecel": 800.0}})");
    ExpectNear(ArriveVelocity(plain, { 2000, 0, 50, 1 }), { 0, 0, 100, 0 }); // an int radius is not a float: default
}

TEST_F(SteeringTest, PathFollowingSeeksEachPointAndArrivesAtTheLast)
{
    // A U of floor around a gap: the path from one column to the other bends twice.
    const auto mesh = MakeGridNavMesh({ .cellsX = 5, .cellsZ = 4, .keepCell = [](int aI, int aJ) { return aJ == 0 || aI == 0 || aI == 4; } });
    Actor knight = MakeKnight({ 30, 0, 360 });
    PathFindingComponent* pathFinding = knight.AddComponent<PathFindingComponent>(mesh);
    ASSERT_TRUE(pathFinding->RequestPath({ 470, 0, 350 }));
    const std::vector<CommonUtilities::Vector2<float>> path = pathFinding->GetPath();
    ASSERT_GE(path.size(), 4u);

    PathFollowingController follower;
    // At the first point: the index moves on, the seek still aims at the point it read.
    ExpectNear(follower.Calculate(knight), {});
    EXPECT_EQ(follower.GetPathIndex(), 1);
    // Then straight at the next point at full speed.
    const Vec4 desired = follower.Calculate(knight);
    EXPECT_NEAR(std::sqrt(desired.x * desired.x + desired.z * desired.z), 400.0f, 1e-2f);
    EXPECT_EQ(follower.GetPathIndex(), 1);

    // A point 9.9 units away but 200 lower counts as reached.
    for (std::size_t i = 1; i < path.size(); ++i)
    {
        knight.GetTransform()->SetLocalPosition({ path[i].x + 9.9f, -200.0f, path[i].y });
        follower.Calculate(knight);
    }
    // Past the last point the index stays on it and the arrive rule stops the knight.
    EXPECT_EQ(follower.GetPathIndex(), static_cast<std::int32_t>(path.size()) - 1);
    ExpectNear(follower.Calculate(knight), {});
    EXPECT_EQ(follower.GetPathIndex(), static_cast<std::int32_t>(path.size()) - 1);

    // A shorter path replacing this one without a reset starts from its first point.
    knight.GetTransform()->SetLocalPosition({ 470, 0, 355 });
    ASSERT_TRUE(pathFinding->RequestPath({ 470, 0, 250 }));
    ASSERT_EQ(pathFinding->GetPath().size(), 2u);
    follower.Calculate(knight);
    EXPECT_LE(follower.GetPathIndex(), 1);

    follower.Reset();
    EXPECT_EQ(follower.GetPathIndex(), 0);
    follower.Disable();
    ExpectNear(follower.GetSteering(knight, {}), {});
    // Without a path-finding component the follower steers with zero.
    Actor lost = MakeKnight({ 0, 0, 0 });
    follower.Enable();
    ExpectNear(follower.GetSteering(lost, {}), {});
}

TEST_F(SteeringTest, EdgeAvoidanceKeepsFloorUnderTheKnight)
{
    struct Floor
    {
        Vec3 centre;
        Vec3 half;
    };
    struct Case
    {
        const char* what;
        std::vector<Floor> floors;
        Vec4 expected; // with MaxSpeed 400 and velocity (0, 0, 100)
    };
    const Floor behind{ { 0, -50, -200 }, { 400, 50, 300 } };
    const Case cases[] = {
        { "floor everywhere: keep going", { { { 0, -50, 0 }, { 400, 50, 400 } } }, { 0, 0, 100, 0 } },
        { "floor missing ahead only: straight back", { behind, { { 100, -50, 150 }, { 30, 50, 50 } }, { { -100, -50, 150 }, { 30, 50, 50 } } }, { 0, 0, -400, 0 } },
        { "floor missing on both sides: the sides cancel", { behind, { { 0, -50, 150 }, { 20, 50, 50 } } }, { 0, 0, 0, 0 } },
        { "floor missing on the +x side: away from it", { behind, { { 0, -50, 150 }, { 20, 50, 50 } }, { { -100, -50, 150 }, { 30, 50, 50 } } }, { -400, 0, 0, 0 } },
        { "no floor at all", {}, { 0, 0, -400, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const Floor& floor : c.floors)
        {
            AddBox(floor.centre, floor.half);
        }
        Actor knight = MakeKnight({ 0, 100, 0 });
        Steering(knight).SetVelocity({ 0, 0, 100 });
        EdgeAvoidController edge;
        ExpectNear(edge.Calculate(knight), c.expected);
        ExpectNear(edge.GetSteering(knight, { 0, 0, 100, 0 }), { c.expected.x, 0, c.expected.z - 100.0f, 0 });
        // Standing still: no force.
        ExpectNear(edge.GetSteering(knight, { 0, 0, 3, 0 }), {});
        TearDown();
        SetUp();
    }
}

TEST_F(SteeringTest, WallAvoidanceTurnsAwayFromWallsAhead)
{
    AddBox({ 0, 100, 100 }, { 300, 100, 25 }); // its face at z = 75
    Actor knight = MakeKnight({ 0, 100, 0 }, RuleSettings, true);
    Steering(knight).SetVelocity({ 0, 0, 100 });
    WallAvoidController wall;
    const Vec4 desired = wall.Calculate(knight);
    EXPECT_NEAR(desired.x, 0.0f, 1e-2f);
    EXPECT_NEAR(desired.z, -400.0f, 1e-2f);
    // Wall avoidance ignores its enabled flag.
    wall.Disable();
    ExpectNear(wall.GetSteering(knight, { 0, 0, 100, 0 }), { desired.x, 0, desired.z - 100.0f, 0 }, 1e-2f);
    ExpectNear(wall.GetSteering(knight, { 0, 0, 3, 0 }), {});

    // Moving along the wall, away from it: nothing within 150 units ahead.
    Steering(knight).SetVelocity({ 0, 0, -100 });
    ExpectNear(wall.Calculate(knight), {});
    // Heading at the wall obliquely: steered back from it.
    Steering(knight).SetVelocity({ 100, 0, 60 });
    const Vec4 aside = wall.Calculate(knight);
    EXPECT_LT(aside.z, 0.0f);
}

TEST_F(SteeringTest, ControllerComponentSwitchesModesAndSumsWeightedForces)
{
    Actor knight = MakeKnight({ 0, 0, 0 });
    AIControllerComponent* controllers = knight.GetComponent<AIControllerComponent>();
    controllers->AddController(std::make_unique<ArriveController>());
    controllers->AddController(std::make_unique<EdgeAvoidController>());
    controllers->AddController(std::make_unique<WallAvoidController>());
    controllers->AddController(std::make_unique<PathFollowingController>());
    for (const auto& controller : controllers->GetControllers())
    {
        EXPECT_TRUE(controller->IsEnabled()) << controller->GetType();
    }
    struct Expect
    {
        std::int32_t type;
        float weight;
    };
    for (const Expect e : { Expect{ 2, 1.0f }, Expect{ 3, 4.0f }, Expect{ 4, 0.5f }, Expect{ 0, 1.0f } })
    {
        ASSERT_NE(controllers->GetController(e.type), nullptr);
        EXPECT_EQ(controllers->GetController(e.type)->GetWeight(), e.weight);
    }
    EXPECT_EQ(controllers->GetController(1), nullptr);

    controllers->SetAlertedMode(false);
    EXPECT_FALSE(controllers->GetController(Controller::Arrive)->IsEnabled());
    EXPECT_FALSE(controllers->GetController(Controller::EdgeAvoid)->IsEnabled());
    EXPECT_FALSE(controllers->GetController(Controller::WallAvoid)->IsEnabled());
    EXPECT_TRUE(controllers->GetController(Controller::PathFollowing)->IsEnabled());
    controllers->SetAlertedMode(true);
    EXPECT_TRUE(controllers->GetController(Controller::Arrive)->IsEnabled());
    EXPECT_FALSE(controllers->GetController(Controller::PathFollowing)->IsEnabled());

    // Only arrive speaks (the knight stands still, has no path): its force is the sum.
    controllers->SetTarget({ 0, 0, 50, 1 });
    EXPECT_EQ(controllers->GetController(Controller::WallAvoid)->GetTarget().z, 50.0f);
    ExpectNear(controllers->GetSteeringForce(knight, {}), { 0, 0, 100, 0 });
    controllers->AddController(std::make_unique<FixedForce>(Vec4(1, 2, 3, 4)));
    ExpectNear(controllers->GetSteeringForce(knight, {}), { 1, 2, 103, 4 });

    // The component's start points every controller at where the knight stands.
    Actor late = myScene->CreateActor("Late");
    late.GetTransform()->SetLocalPosition({ 7, 8, 9 });
    AIControllerComponent* lateControllers = late.AddComponent<AIControllerComponent>();
    lateControllers->AddController(std::make_unique<ArriveController>());
    lateControllers = late.GetComponent<AIControllerComponent>();
    lateControllers->OnStart();
    ExpectNear(lateControllers->GetController(Controller::Arrive)->GetTarget(), { 7, 8, 9, 1 });
}

TEST_F(SteeringTest, SteeringComponentLimitsIntegratesFallsAndTurns)
{
    AddFloor(0, 0, 2000, 2000);
    Actor knight = MakeKnight({ 0, 120, 0 }, RuleSettings, true);
    auto* force = static_cast<FixedForce*>(knight.GetComponent<AIControllerComponent>()->AddController(std::make_unique<FixedForce>(Vec4())));
    SteeringBehaviourComponent& steering = Steering(knight);
    EXPECT_EQ(std::string(steering.GetMovementCategory()), "CalmMovement");
    EXPECT_EQ(steering.GetMaxSpeed(), 400.0f);
    EXPECT_EQ(steering.GetMaxDeceleration(), 800.0f);
    EXPECT_EQ(Read<Vec3>(knight, "ActorPos"), Vec3(0, 120, 0));

    // In the air with no motion: it falls at a constant speed and does not turn.
    CharacterControllerComponent* character = knight.GetComponent<CharacterControllerComponent>();
    steering.Update(0.01f);
    EXPECT_NEAR(steering.GetDisplacement().y, -10.0082f, 1e-4f);
    EXPECT_EQ(steering.GetVelocity().y, 0.0f);
    for (int i = 0; i < 30 && !character->IsGrounded(); ++i)
    {
        steering.Update(0.01f);
    }
    ASSERT_TRUE(character->IsGrounded());

    struct Case
    {
        const char* what;
        Vec4 force;
        Vec3 startVelocity;
        Vec3 expectedForce;
        Vec3 expectedVelocity;
    };
    // MaxSteeringForce 100, multiplier 1, MaxSpeed 400; dt 0.1.
    const Case cases[] = {
        { "twice the limit is scaled to the limit", { 200, 50, 0, 0 }, {}, { 100, 0, 0 }, { 10, 0, 0 } },
        { "at the limit it keeps its length", { 60, 0, 80, 0 }, {}, { 60, 0, 80 }, { 6, 0, 8 } },
        { "a velocity over the top speed ends at it", {}, { 500, 0, 0 }, {}, { 400, 0, 0 } },
        { "a crawl stops dead", {}, { 0.2f, 0, 0.2f }, {}, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        force->myForce = c.force;
        steering.ResetMovement();
        steering.SetVelocity(c.startVelocity);
        steering.Update(0.1f);
        EXPECT_NEAR((steering.GetSteeringForce() - c.expectedForce).Length(), 0.0f, 1e-3f);
        EXPECT_NEAR((Vec3(steering.GetVelocity().x, steering.GetVelocity().y, steering.GetVelocity().z) - c.expectedVelocity).Length(), 0.0f, 1e-3f);
    }

    // Stopped dead on the ground: no move, no turn, no "ActorPos" rewrite.
    Board(knight).Set("ActorPos", Vec3(1, 2, 3));
    const Vec3 before = knight.GetWorldPosition();
    force->myForce = {};
    steering.ResetMovement();
    steering.Update(0.1f);
    EXPECT_EQ(knight.GetWorldPosition(), before);
    EXPECT_EQ(Read<Vec3>(knight, "ActorPos"), Vec3(1, 2, 3));

    // dt x turn rate = 1: the knight faces its displacement in one frame.
    steering.SetVelocity({ 300, 0, 0 });
    steering.Update(0.1f);
    const Vec3 forward = knight.GetTransform()->GetForward().GetNormalized();
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-3f);
    EXPECT_NEAR(knight.GetWorldPosition().x, before.x + 30.0f, 0.5f);
    EXPECT_EQ(Read<Vec3>(knight, "ActorPos"), knight.GetWorldPosition());
    // A smaller product turns only part of the way.
    steering.SetVelocity({ 0, 0, 10 });
    steering.Update(0.05f);
    const Vec3 partway = knight.GetTransform()->GetForward().GetNormalized();
    EXPECT_GT(partway.x, 0.1f);
    EXPECT_GT(partway.z, 0.1f);

    // "Alerted" switches the tuning on the next update.
    Board(knight).Set("Alerted", true);
    steering.Update(0.01f);
    EXPECT_EQ(std::string(steering.GetMovementCategory()), "AlertedMovement");
    EXPECT_EQ(steering.GetMaxSpeed(), 600.0f);
    EXPECT_EQ(steering.GetMaxDeceleration(), 900.0f);
}
