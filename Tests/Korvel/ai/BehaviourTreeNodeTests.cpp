// The behaviour-tree node library: blackboard gates, the seen-for-time gate,
// setters, the wait, the turn, the move (chasm, stuck, arrival), patrol
// points and the damage node, on knights in a small physics scene.

#include "AITestScene.h"

#include <Korvel/ai/AIControllerComponent.h>
#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/ai/AISettings.h>
#include <Korvel/ai/BehaviourTreeNodes.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/ai/SteeringControllers.h>
#include <Korvel/animation/StateMachineComponent.h>

#include <cmath>
#include <cstdint>
#include <optional>

using namespace Korvel;
using namespace AITest;
using S = BT_Status;

namespace
{
    // A child that runs until told otherwise and counts its calls.
    class Probe : public BT_LeafNode
    {
    public:
        // Each update is counted, and the child reports whatever result the test last set.
        S Update(const Actor&) override
        {
            ++myUpdates;
            return myResult;
        }
        // Aborts are counted before the base class does its own abort handling.
        void Abort(const Actor& aActor) override
        {
            ++myAborts;
            BT_LeafNode::Abort(aActor);
        }
        // A probe reports Running until the test says otherwise, so a parent sees its child still
        // busy.
        S myResult = S::Running;
        int myUpdates = 0;
        int myAborts = 0;
    };

    struct Damage
    {
        ActorID target = 0;
        int amount = 0;
        Vec3 direction;
        int calls = 0;
    };
    // RecordDamage writes each call into this shared record. Tests reset it to {} before each case
    // so the call count starts at zero.
    Damage theDamage;

    bool RecordDamage(const Actor& aTarget, int aAmount, const Vec3& aDirection)
    {
        // The call count carries over from the previous record, which is how the number of calls
        // is counted.
        theDamage = { aTarget.GetID(), aAmount, aDirection, theDamage.calls + 1 };
        return true;
    }

    class NodeTest : public AIScene
    {
    protected:
        void SetUp() override
        {
            AIScene::SetUp();
            // A fixed step of 0.1 s makes the timed nodes deterministic; for example, a 0.2 s wait
            // finishes on its second update.
            SetBehaviourTreeDeltaTime(0.1f);
        }
        void TearDown() override
        {
            // The handler is cleared so a later test never reaches RecordDamage unless it sets the
            // handler itself.
            SetPlayerDamageHandler(nullptr);
            AIScene::TearDown();
        }

        // A knight with every companion the nodes use, on a floor.
        Actor MakeKnight(const Vec3& aPosition = { 0, 0, 0 })
        {
            Actor knight = myScene->CreateActor("Knight");
            knight.GetTransform()->SetLocalPosition(aPosition);
            knight.AddComponent<AIBlackboard>();
            GiveSettings(knight);
            // These four controllers are the ones the tests later look up by Controller type
            // through Enabled.
            AIControllerComponent* controllers = knight.AddComponent<AIControllerComponent>();
            controllers->AddController(std::make_unique<ArriveController>());
            controllers->AddController(std::make_unique<EdgeAvoidController>());
            controllers->AddController(std::make_unique<WallAvoidController>());
            controllers->AddController(std::make_unique<PathFollowingController>());
            knight.AddComponent<SteeringBehaviourComponent>();
            StateMachineComponent* stateMachine = knight.AddComponent<StateMachineComponent>();
            // Only these two animation parameters exist, which is why an unknown parameter is left
            // unset in SettersWaitsAndTurns.
            stateMachine->GetParameters()["IsAlert"] = false;
            stateMachine->GetParameters()["IsHit"] = Trigger{};
            // The scene is started only once, so later knights in the same test join the running
            // scene.
            if (!myScene->IsStarted())
            {
                myScene->Start();
            }
            return knight;
        }

        // The helper looks up the controller of the given type on the knight and reports whether
        // it is enabled.
        static bool Enabled(const Actor& aKnight, std::int32_t aType)
        {
            return aKnight.GetComponent<AIControllerComponent>()->GetController(aType)->IsEnabled();
        }
    };
}

TEST_F(NodeTest, BlackboardGatesReadTheStoredByte)
{
    Actor knight = MakeKnight();
    struct Case
    {
        const char* what;
        std::optional<bool> value;
        S blackboardBool;
        S abortIfExpected;
    };
    // Both nodes expect true.
    const Case cases[] = {
        { "never written", std::nullopt, S::Failure, S::Success },
        { "false", false, S::Failure, S::Success },
        { "true", true, S::Success, S::Failure },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case uses its own key, so values written in earlier cases cannot leak into later
        // ones.
        const std::string key = std::string("Flag ") + c.what;
        if (c.value)
        {
            Board(knight).Set(key, *c.value);
        }
        BT_BlackBoardBool gate(key.c_str(), true);
        BT_AbortIfBlackBoardValueIsExpected abortGate(key.c_str(), true);
        BT_Decorator_StartIfBlackboardBool startGate(key, true);
        EXPECT_EQ(gate.Condition(knight), c.blackboardBool);
        EXPECT_EQ(startGate.Condition(knight), c.blackboardBool);
        EXPECT_EQ(abortGate.Condition(knight), c.abortIfExpected);
        // Expecting false turns the answer round only for a stored value.
        BT_BlackBoardBool expectFalse(key.c_str(), false);
        // With false expected, a stored true fails and a stored false succeeds. A key that was
        // never written still fails.
        EXPECT_EQ(expectFalse.Condition(knight), c.value ? (*c.value ? S::Failure : S::Success) : S::Failure);
    }
    // Without a blackboard every key is absent.
    Actor bare = myScene->CreateActor("Bare");
    // An actor with no blackboard behaves like a key that was never written.
    EXPECT_EQ(BT_BlackBoardBool("Flag true", true).Condition(bare), S::Failure);
    EXPECT_EQ(BT_AbortIfBlackBoardValueIsExpected("Flag true", true).Condition(bare), S::Success);

    // The start gate lets a started child finish although its key turned false.
    Board(knight).Set("Go", true);
    // The key is true when the gate first starts its child.
    BT_Decorator_StartIfBlackboardBool startGate("Go", true);
    Probe* child = startGate.Set<Probe>();
    EXPECT_EQ(startGate.Tick(knight), S::Running);
    Board(knight).Set("Go", false);
    // Once started, the child keeps being ticked even though the key is now false. That tick is
    // its second update.
    EXPECT_EQ(startGate.Tick(knight), S::Running);
    EXPECT_EQ(child->myUpdates, 2);
    child->myResult = S::Success;
    // The child's third update returns Success, and the gate passes that result on.
    EXPECT_EQ(startGate.Tick(knight), S::Success);
    startGate.Reset();
    // After Reset the gate checks the key again; since it is now false, the gate fails without
    // updating the child, so the count stays at 3.
    EXPECT_EQ(startGate.Tick(knight), S::Failure);
    EXPECT_EQ(child->myUpdates, 3);
}

TEST_F(NodeTest, PlayerSeenForTimeComparesTheStamps)
{
    struct Case
    {
        const char* what;
        std::optional<bool> lineOfSight;
        std::optional<std::int64_t> first;
        std::optional<std::int64_t> last;
        S condition;
    };
    // The stamps are in milliseconds and the gate waits 0.5 s. 1500 − 1000 = 500 is not more than
    // 500, so it fails, while 501 passes.
    const Case cases[] = {
        { "exactly the duration", true, 1000, 1500, S::Failure },
        { "a millisecond more", true, 1000, 1501, S::Success },
        { "out of sight still compares", false, 1000, 1501, S::Success },
        { "no first stamp", true, std::nullopt, 1501, S::Failure },
        { "never looked", std::nullopt, 1000, 1501, S::Failure },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a new actor with an empty blackboard.
        Actor other = myScene->CreateActor("Other");
        other.AddComponent<AIBlackboard>();
        AIBlackboard& board = Board(other);
        if (c.lineOfSight)
        {
            board.Set("PlayerLOS", *c.lineOfSight);
        }
        if (c.first)
        {
            board.Set("PlayerSeenFirstTimeSeen", *c.first);
        }
        if (c.last)
        {
            board.Set("PlayerSeenLastTimeStamp", *c.last);
        }
        BT_PlayerSeenForTime gate(0.5f);
        Probe* child = gate.Set<Probe>();
        EXPECT_EQ(gate.Condition(other), c.condition);
        // Without "PlayerLOS" the child is aborted as well.
        EXPECT_EQ(child->myAborts, c.lineOfSight ? 0 : 1);
    }
}

TEST_F(NodeTest, SettersWaitsAndTurns)
{
    Actor knight = MakeKnight();
    BT_SetBlackBoardValue<bool> set("Alerted", true);
    EXPECT_EQ(set.Tick(knight), S::Success);
    EXPECT_TRUE(Read<bool>(knight, "Alerted"));

    // The animation parameter is set on entry; the node resets itself on the way out.
    StateMachineComponent* stateMachine = knight.GetComponent<StateMachineComponent>();
    BT_SetAnimationSMParameter<bool> alert("IsAlert", true);
    // The node sets the parameter and resets itself in the same tick, so it reports Fresh instead
    // of Success.
    EXPECT_EQ(alert.Tick(knight), S::Fresh);
    EXPECT_TRUE(std::get<bool>(stateMachine->GetParameters()["IsAlert"]));
    stateMachine->GetParameters()["IsAlert"] = false;
    // Because the node came back Fresh, a second tick enters again and sets the parameter again,
    // even after it was changed from outside.
    EXPECT_EQ(alert.Tick(knight), S::Fresh); // entered again, set again
    EXPECT_TRUE(std::get<bool>(stateMachine->GetParameters()["IsAlert"]));
    BT_SetAnimationSMParameter<bool>("IsUnknown", true).Tick(knight);
    // Setting a parameter the state machine lacks does not create it.
    EXPECT_FALSE(HasParameter(stateMachine->GetParameters(), "IsUnknown"));

    // 0.2 s at 0.1 s a frame: done on the second update; avoidances off meanwhile.
    BT_WaitNode wait(0.2f);
    // The first update reaches 0.1 of 0.2 s. While waiting, edge and wall avoidance are turned off
    // and arrive stays on.
    EXPECT_EQ(wait.Tick(knight), S::Running);
    EXPECT_FALSE(Enabled(knight, Controller::EdgeAvoid));
    EXPECT_FALSE(Enabled(knight, Controller::WallAvoid));
    EXPECT_TRUE(Enabled(knight, Controller::Arrive));
    // The second update reaches 0.2 s. The wait turns both avoidances back on, clears its elapsed
    // time and returns Fresh.
    EXPECT_EQ(wait.Tick(knight), S::Fresh);
    EXPECT_TRUE(Enabled(knight, Controller::EdgeAvoid));
    EXPECT_TRUE(Enabled(knight, Controller::WallAvoid));
    EXPECT_EQ(wait.GetElapsedTime(), 0.0f);
    // An interrupted wait leaves them off.
    wait.Tick(knight);
    // An abort in the middle of a wait resets the node's status but does not turn the avoidances
    // back on.
    wait.Abort(knight);
    EXPECT_FALSE(Enabled(knight, Controller::EdgeAvoid));
    EXPECT_EQ(wait.GetStatus(), S::Fresh);

    struct Turn
    {
        const char* what;
        std::optional<Vec3> target;
        float yaw;
    };
    // Yaw is atan2(x, z) of the forward vector. A target along +x gives π/2 and one along −x gives
    // −π/2. A target only above the knight still turns it to 0 rather than keeping the starting
    // yaw of 1.
    const Turn turns[] = {
        { "5 units along +x", Vec3{ 5, 0, 0 }, 1.5707964f },
        { "straight along +z", Vec3{ 0, 0, 9 }, 0.0f },
        { "along -x", Vec3{ -3, 0, 0 }, -1.5707964f },
        { "straight above", Vec3{ 0, 40, 0 }, 0.0f },
    };
    for (const Turn& t : turns)
    {
        SCOPED_TRACE(t.what);
        // Each turn starts from a yaw of 1 radian, so a turn to any expected value is visible.
        knight.SetWorldRotationEuler({ 0, 1.0f, 0 });
        Board(knight).Set("LookAt", *t.target);
        EXPECT_EQ(BT_SetRotation("LookAt").Tick(knight), S::Success);
        const Vec3 forward = knight.GetTransform()->GetForward().GetNormalized();
        EXPECT_NEAR(std::atan2(forward.x, forward.z), t.yaw, 1e-4f);
    }
    // An absent key: success without turning.
    knight.SetWorldRotationEuler({ 0, 1.0f, 0 });
    EXPECT_EQ(BT_SetRotation("Nowhere").Tick(knight), S::Success);
    const Vec3 forward = knight.GetTransform()->GetForward().GetNormalized();
    // With no key to read, the yaw stays at the starting 1 radian.
    EXPECT_NEAR(std::atan2(forward.x, forward.z), 1.0f, 1e-4f);
}

TEST_F(NodeTest, MoveToFailsOverChasmsAndWhenStuckAndArrivesSlowly)
{
    // The floor spans x and z from −1000 to 1000, with its top at y = 0.
    AddFloor(0, 0, 1000, 1000);
    Actor knight = MakeKnight({ 0, 80, 0 });
    SteeringBehaviourComponent* steering = knight.GetComponent<SteeringBehaviourComponent>();
    AIControllerComponent* controllers = knight.GetComponent<AIControllerComponent>();

    // No key: fails on its first update.
    BT_MoveToNode nowhere("Nowhere");
    EXPECT_EQ(nowhere.Tick(knight), S::Failure);

    // Alerted: straight at the target with both avoidances.
    Board(knight).Set("Alerted", true);
    Board(knight).Set("Goal", Vec3(0, 80, 500));
    BT_MoveToNode move("Goal");
    EXPECT_EQ(move.Tick(knight), S::Running);
    EXPECT_TRUE(Enabled(knight, Controller::Arrive));
    EXPECT_FALSE(Enabled(knight, Controller::PathFollowing));
    // When alerted, the arrive controller aims straight at the goal's z of 500.
    EXPECT_EQ(controllers->GetController(Controller::Arrive)->GetTarget().z, 500.0f);

    // The goal moves over empty space: "Alerted" is cleared and the knight stops.
    Board(knight).Set("Goal", Vec3(3000, 80, 0));
    // A goal at x = 3000 lies past the floor's edge at 1000, so the move fails.
    EXPECT_EQ(move.Tick(knight), S::Failure);
    // Reading with a default of true shows the key was written as false, not removed.
    EXPECT_FALSE(Read<bool>(knight, "Alerted", true));
    // The arrive target is moved back to the knight's own z of 0, which stops it where it stands.
    EXPECT_EQ(controllers->GetController(Controller::Arrive)->GetTarget().z, 0.0f);

    // No progress for more than a second fails; a drop of more than 15 starts the count again.
    Board(knight).Set("Goal", Vec3(0, 80, 500));
    BT_MoveToNode stuck("Goal");
    // At 0.3 s a tick, four ticks without progress add up to 1.2 s, which is more than the
    // one-second limit.
    SetBehaviourTreeDeltaTime(0.3f);
    EXPECT_EQ(stuck.Tick(knight), S::Running); // the first drop from 0 does not count as progress
    EXPECT_EQ(stuck.Tick(knight), S::Running);
    EXPECT_EQ(stuck.Tick(knight), S::Running);
    knight.GetTransform()->SetLocalPosition({ 0, 80, 10 });
    EXPECT_EQ(stuck.Tick(knight), S::Running);
    // Moving the knight 10 units toward the goal clears the stuck time.
    EXPECT_EQ(stuck.GetStuckTime(), 0.0f);
    EXPECT_EQ(stuck.Tick(knight), S::Running);
    EXPECT_EQ(stuck.Tick(knight), S::Running);
    EXPECT_EQ(stuck.Tick(knight), S::Running);
    // This is the fourth tick at 0.3 s since the reset; 1.2 s without progress fails the move.
    EXPECT_EQ(stuck.Tick(knight), S::Failure); // 4 x 0.3 s without progress
    // The normal step is restored for the cases below.
    SetBehaviourTreeDeltaTime(0.1f);

    // Arrival: within 25 units and slower than 15 units a second.
    struct Case
    {
        const char* what;
        float speed;
        S result;
    };
    // Standing 20 units short of the goal, which is within 25, the knight arrives only when slower
    // than 15. Ten passes and 20 keeps running.
    const Case cases[] = { { "at 10 units a second", 10.0f, S::Success }, { "at 20 units a second", 20.0f, S::Running } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        knight.GetTransform()->SetLocalPosition({ 0, 80, 480 });
        BT_MoveToNode arrive("Goal");
        steering->SetVelocity({ c.speed, 0, 0 });
        EXPECT_EQ(arrive.Tick(knight), c.result);
        if (c.result == S::Success)
        {
            // Arriving zeroes the velocity and moves the arrive target to the knight's own
            // position at z = 480.
            EXPECT_EQ(steering->GetVelocity().x, 0.0f);
            EXPECT_EQ(controllers->GetController(Controller::Arrive)->GetTarget().z, 480.0f);
        }
        // An abort brakes where the knight stands.
        arrive.Abort(knight);
        EXPECT_EQ(arrive.GetStatus(), S::Fresh);
        EXPECT_EQ(steering->GetVelocity().x, 0.0f);
    }

    // Calm: path following instead, with a path requested (no path finding here: skipped).
    Board(knight).Set("Alerted", false);
    knight.GetTransform()->SetLocalPosition({ 0, 80, 0 });
    BT_MoveToNode calm("Goal");
    // When calm, the move switches to path following and turns both arrive and edge avoidance off.
    EXPECT_EQ(calm.Tick(knight), S::Running);
    EXPECT_FALSE(Enabled(knight, Controller::Arrive));
    EXPECT_FALSE(Enabled(knight, Controller::EdgeAvoid));
    EXPECT_TRUE(Enabled(knight, Controller::PathFollowing));
}

TEST_F(NodeTest, FindPathPointCyclesThroughThePatrol)
{
    Actor knight = MakeKnight({ 0, 0, 0 });
    const std::vector<Vec3> points = { { 0, 0, 0 }, { 300, 0, 0 }, { 300, 0, 300 } };
    BT_FindPathPoint find;
    // With a single point, no move target is written.
    find.SetPatrolPoints({ points[0] }, knight);
    EXPECT_FALSE(Board(knight).Has("MoveTarget")); // one point: nothing written
    // With three points, the first point becomes the move target right away.
    find.SetPatrolPoints(points, knight);
    EXPECT_EQ(Read<Vec3>(knight, "MoveTarget"), points[0]);

    // Far from the current point: nothing changes.
    knight.GetTransform()->SetLocalPosition({ 150, 0, 150 });
    EXPECT_EQ(find.Tick(knight), S::Success);
    EXPECT_EQ(find.GetCurrentIndex(), 0);
    // Within 25 units (height ignored) of each point in turn, wrapping to the first.
    for (const std::size_t next : { 1u, 2u, 0u })
    {
        // The knight is placed beside the point before the one expected next. Offsets of 20 and 10
        // give a horizontal distance of about 22.4, inside 25, while the −100 in height is
        // ignored. After point 2 the index wraps to 0.
        const Vec3 at = points[(next + 2) % 3];
        knight.GetTransform()->SetLocalPosition({ at.x + 20.0f, at.y - 100.0f, at.z + 10.0f });
        // Reset puts the node back in a fresh state before each tick.
        find.Reset();
        EXPECT_EQ(find.Tick(knight), S::Success);
        EXPECT_EQ(find.GetCurrentIndex(), static_cast<std::int32_t>(next));
        EXPECT_EQ(Read<Vec3>(knight, "MoveTarget"), points[next]);
    }

    // Without points it succeeds and writes nothing.
    Actor idle = MakeKnight({ 5, 0, 5 });
    BT_FindPathPoint none;
    // With no patrol points, the node succeeds and writes no target.
    EXPECT_EQ(none.Tick(idle), S::Success);
    EXPECT_FALSE(Board(idle).Has("MoveTarget"));
}

TEST_F(NodeTest, DealDamageNeedsThePlayerAndAnIntDamage)
{
    Actor player = myScene->CreateActor("BP_Player");
    // The player is at z = 100 and each knight at z = −300, so the direction passed to the handler
    // is (0, 0, 400) normalised, which is (0, 0, 1).
    player.GetTransform()->SetLocalPosition({ 0, 0, 100 });
    struct Case
    {
        const char* what;
        const char* settings;
        bool handler;
        bool storePlayer;
        S result;
    };
    // Damage is dealt only with an int "Damage" setting, a stored player and a damage handler
    // installed. A float 7.0 fails just like a missing key.
    const Case cases[] = {
        { "int damage", KnightSettings, true, true, S::Success },
        { "no player stored", KnightSettings, true, false, S::Failure },
        { "no \"Damage\"", R"({"Combat": {"MeleeRange": 10.0}})", true, true, S::Failure },
        { "\"Damage\" as a float", R"({"Combat": {"Damage": 7.0}})", true, true, S::Failure },
        { "no player controller in the game", KnightSettings, false, true, S::Failure },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The damage record is cleared, so the call count below reflects this case alone.
        theDamage = {};
        SetPlayerDamageHandler(c.handler ? &RecordDamage : nullptr);
        Actor knight = myScene->CreateActor("Knight");
        knight.GetTransform()->SetLocalPosition({ 0, 0, -300 });
        knight.AddComponent<AIBlackboard>();
        GiveSettings(knight, c.settings);
        if (c.storePlayer)
        {
            Board(knight).Set("Player", player);
        }
        EXPECT_EQ(BT_DealDamageToActor("Player").Tick(knight), c.result);
        // The handler is called exactly once on success and never on failure.
        EXPECT_EQ(theDamage.calls, c.result == S::Success ? 1 : 0);
        if (c.result == S::Success)
        {
            EXPECT_EQ(theDamage.target, player.GetID());
            EXPECT_EQ(theDamage.amount, 7);
            EXPECT_NEAR((theDamage.direction - Vec3(0, 0, 1)).Length(), 0.0f, 1e-6f);
        }
    }
    // A stored player that has since gone.
    Actor knight = myScene->CreateActor("Knight");
    knight.AddComponent<AIBlackboard>();
    GiveSettings(knight);
    Board(knight).Set("Player", player);
    myScene->DestroyActor(player);
    // ProcessPendingDestroy completes the destruction before the tick, so the stored handle refers
    // to an actor that is gone.
    myScene->ProcessPendingDestroy();
    SetPlayerDamageHandler(&RecordDamage);
    EXPECT_EQ(BT_DealDamageToActor("Player").Tick(knight), S::Failure);
}

TEST_F(NodeTest, SettingsWithoutAFileKeepTheirDefaults)
{
    // A settings component whose file was not found, and an actor without one.
    Actor unnamed = myScene->CreateActor("Unnamed");
    unnamed.AddComponent<ActorSettingsComponent>();
    Actor bare = myScene->CreateActor("Bare");
    // Both a settings component with no asset and an actor without the component report no game
    // data. They leave the caller's value untouched and make the required read return its
    // fallback.
    for (const Actor& actor : { unnamed, bare })
    {
        EXPECT_EQ(FindActorGameData(actor), nullptr);
        float value = 3.0f;
        EXPECT_FALSE(TryGetActorSetting(actor, "Sight", "ViewDistance", value));
        EXPECT_EQ(value, 3.0f);
        EXPECT_EQ(GetRequiredActorSetting(actor, "Sight", "ViewDistance", 5.0f), 5.0f);
    }
    // With no asset, asking for a section yields an empty result.
    EXPECT_TRUE(unnamed.GetComponent<ActorSettingsComponent>()->GetSetting("Sight").empty());

    // A file with the value as an int: the float read keeps its default.
    Actor knight = MakeKnight();
    float range = 1.0f;
    EXPECT_TRUE(TryGetActorSetting(knight, "Combat", "MeleeRange", range));
    EXPECT_EQ(range, 100.0f);
    int damage = 0;
    EXPECT_TRUE(TryGetActorSetting(knight, "Combat", "Damage", damage));
    EXPECT_EQ(damage, 7);
    // Reading the int "Damage" as a float fails and leaves range at its earlier 100.
    EXPECT_FALSE(TryGetActorSetting(knight, "Combat", "Damage", range));
    // Because the float read of an int fails, the required read falls back to 2.5.
    EXPECT_EQ(GetRequiredActorSetting(knight, "Combat", "Damage", 2.5f), 2.5f);
}
