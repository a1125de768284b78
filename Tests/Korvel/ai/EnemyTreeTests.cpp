// The behaviour-tree component: its companions, its level entry, its start,
// the fixed enemy tree's branches, and a knight that patrols, spots the
// player, chases and attacks in a small physics scene.

#include "AITestScene.h"
#include "NavMeshBuilder.h"

#include <Korvel/ai/AIControllerComponent.h>
#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/ai/AIPerceptionComponent.h>
#include <Korvel/ai/BehaviourTreeComponent.h>
#include <Korvel/ai/BehaviourTreeNodes.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/animation/StateMachineComponent.h>

#include <rapidjson/document.h>

#include <string>

using namespace Korvel;
using namespace AITest;

namespace
{
    // Reset in SetUp; CountDamage keeps them current so tests can see how often and how hard the
    // player was hit.
    int theDamageCalls = 0;
    int theLastDamage = 0;

    bool CountDamage(const Actor&, int aDamage, const Vec3&)
    {
        ++theDamageCalls;
        theLastDamage = aDamage;
        return true;
    }

    // Counts calls to the enemy component adder installed by the creation test.
    int theEnemyAdds = 0;
    void CountEnemyAdd(const Actor&)
    {
        ++theEnemyAdds;
    }

    // The knight's animation parameters, all seeded false; the tests read them back to see which
    // branch the tree is in.
    constexpr const char* Parameters[] = { "IsPatroling", "IsSuspicious", "IsChasing", "IsAlert", "IsHit", "IsInMeleeRange" };

    // Level coordinates are z up: {"x": a, "y": b, "z": c} is the engine's (b, c, a).
    std::string Entry(const char* aProperties)
    {
        // Wraps comma-separated property objects in a Properties array; an empty argument gives an
        // empty array.
        return std::string(R"({"Properties": [)") + aProperties + "]}";
    }

    class EnemyTest : public AIScene
    {
    protected:
        void SetUp() override
        {
            AIScene::SetUp();
            theDamageCalls = 0;
            theEnemyAdds = 0;
            // Installed for every test; TearDown clears this handler and the enemy adder so no
            // later test calls into this file's counters.
            SetPlayerDamageHandler(&CountDamage);
        }
        void TearDown() override
        {
            SetPlayerDamageHandler(nullptr);
            SetEnemyComponentAdder(nullptr);
            AIScene::TearDown();
        }

        // A knight as a level makes one: settings, a state machine with the
        // knight's parameters, a capsule, then the enemy component and its entry.
        Actor MakeEnemy(const Vec3& aPosition, const std::string& aEntry)
        {
            Actor knight = AddCharacter("Knight", aPosition);
            GiveSettings(knight);
            // The state machine is added before the behaviour-tree component. The creation test
            // checks that this existing machine is the one kept.
            StateMachineComponent* stateMachine = knight.AddComponent<StateMachineComponent>();
            for (const char* name : Parameters)
            {
                stateMachine->GetParameters()[name] = false;
            }
            knight.AddComponent<BehaviourTreeComponent>();
            rapidjson::Document entry;
            entry.Parse(aEntry.c_str());
            // The second argument is passed empty; only the entry's Properties are read in these
            // tests.
            knight.GetComponent<BehaviourTreeComponent>()->Deserialize(entry, {});
            return knight;
        }

        static bool Param(const Actor& aKnight, const char* aName)
        {
            // std::get throws if the parameter holds something other than a bool.
            return std::get<bool>(aKnight.GetComponent<StateMachineComponent>()->GetParameters()[aName]);
        }

        // Ticks only the tree component, not the scene. At the default 0.1 s a frame, ten calls
        // make one second, which is how the wait times below are counted.
        static void Think(const Actor& aKnight, int aFrames, float aDeltaTime = 0.1f)
        {
            for (int i = 0; i < aFrames; ++i)
            {
                aKnight.GetComponent<BehaviourTreeComponent>()->Update(aDeltaTime);
            }
        }

        void Place(Actor& aActor, const Vec3& aPosition)
        {
            // Moves the transform and the character controller together so both report the same
            // place.
            aActor.GetTransform()->SetLocalPosition(aPosition);
            aActor.GetComponent<CharacterControllerComponent>()->GetController().SetPosition(aPosition);
        }
    };

    std::size_t ChildCount(const BT_Node* aNode)
    {
        // Anything that is not a composite, leaves and decorators alike, counts as having no
        // children.
        const auto* composite = dynamic_cast<const BT_CompositeNode*>(aNode);
        return composite != nullptr ? composite->GetChildren().size() : 0;
    }

    const BT_Node* Child(const BT_Node* aNode, std::size_t aIndex)
    {
        // Composites are indexed; anything else is taken as a decorator, and the reference
        // dynamic_cast throws std::bad_cast if it is not one.
        if (const auto* composite = dynamic_cast<const BT_CompositeNode*>(aNode))
        {
            return composite->GetChildren().at(aIndex).get();
        }
        return dynamic_cast<const BT_DecoratorNode&>(*aNode).GetChild();
    }
}

TEST_F(EnemyTest, CreationAddsEveryCompanionOnce)
{
    // Set before MakeEnemy so the adder sees the knight's creation.
    SetEnemyComponentAdder(&CountEnemyAdd);
    Actor knight = MakeEnemy({ 0, 0, 0 }, Entry(""));
    for (const bool has : { knight.HasComponent<AIBlackboard>(), knight.HasComponent<SteeringBehaviourComponent>(),
                            knight.HasComponent<AIControllerComponent>(), knight.HasComponent<AIPerceptionComponent>() })
    {
        EXPECT_TRUE(has);
    }
    // The adder runs once for the one knight.
    EXPECT_EQ(theEnemyAdds, 1);
    // The knight's own state machine stays (it was there first).
    EXPECT_TRUE(HasParameter(knight.GetComponent<StateMachineComponent>()->GetParameters(), "IsHit"));

    // Collects the controller types in list order, so the comparison checks order as well as
    // membership.
    const auto types = [&knight] {
        std::vector<std::int32_t> result;
        for (const auto& controller : knight.GetComponent<AIControllerComponent>()->GetControllers())
        {
            result.push_back(controller->GetType());
        }
        return result;
    };
    // After OnCreate runs a second time, the list is unchanged, with no controller added twice.
    EXPECT_EQ(types(), (std::vector<std::int32_t>{ 2, 3, 4, 0 }));
    // Created again: nothing is duplicated.
    knight.GetComponent<BehaviourTreeComponent>()->OnCreate();
    EXPECT_EQ(types(), (std::vector<std::int32_t>{ 2, 3, 4, 0 }));
}

TEST_F(EnemyTest, LevelEntryGivesPatrolPointsAndTheStartFlag)
{
    struct Case
    {
        const char* what;
        const char* properties;
        std::optional<bool> active;
        std::optional<Vec3> moveTarget;
    };
    const Case cases[] = {
        { "no properties", "", std::nullopt, std::nullopt },
        { "one point: no move target", R"({"Name": "PatrolPoints", "Value": [{"x": 1, "y": 2, "z": 3}]})", std::nullopt, std::nullopt },
        { "two points: the first is the move target",
          R"({"Name": "UberGraphFrame", "Value": 5}, {"Name": "PatrolPoints", "Value": [{"x": 1, "y": 2, "z": 3}, {"y": 9}]}, {"Name": "IsActiveOnStart", "Value": true})",
          true, Vec3{ 2, 3, 1 } },
        { "entries append; a number is not true",
          R"({"Name": "PatrolPoints", "Value": [{"x": 4}]}, {"Name": "IsActiveOnStart", "Value": true}, {"Name": "PatrolPoints", "Value": [{"y": 5}]}, {"Name": "IsActiveOnStart", "Value": 1})",
          false, Vec3{ 0, 0, 4 } },
        { "malformed entries are skipped", R"(7, {"Name": 3}, {"Value": true}, {"Name": "PatrolPoints", "Value": 12}, {"Name": "IsActiveOnStart"})", std::nullopt,
          std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Actor knight = MakeEnemy({ 0, 0, 0 }, Entry(c.properties));
        ASSERT_NE(knight.GetComponent<BehaviourTreeComponent>()->GetRoot(), nullptr);
        // Active exists only if some IsActiveOnStart entry has a value. A later entry overrides an
        // earlier one, and a value that is not a bool stores false (case four).
        EXPECT_EQ(Board(knight).Has("Active"), c.active.has_value());
        if (c.active)
        {
            EXPECT_EQ(Read<bool>(knight, "Active"), *c.active);
        }
        // MoveTarget needs at least two points across all PatrolPoints entries, which append. Axes
        // left out read 0: {"x": 4} becomes (0, 0, 4) by the z-up mapping.
        EXPECT_EQ(Board(knight).Has("MoveTarget"), c.moveTarget.has_value());
        if (c.moveTarget)
        {
            EXPECT_EQ(Read<Vec3>(knight, "MoveTarget"), *c.moveTarget);
        }
    }
    // An entry that is not even an object builds the tree without points.
    Actor knight = MakeEnemy({ 0, 0, 0 }, "[1, 2]");
    // Even an entry that is not an object still yields a built tree.
    EXPECT_NE(knight.GetComponent<BehaviourTreeComponent>()->GetRoot(), nullptr);
}

TEST_F(EnemyTest, TheTreeHasItsFixedShape)
{
    BT_FindPathPoint* find = nullptr;
    // Returns the root and hands back, through its argument, the find-path node that sits inside
    // the patrol sequence.
    const std::unique_ptr<BT_Node> root = BehaviourTreeComponent::BuildEnemyTree(find);
    ASSERT_NE(find, nullptr);
    ASSERT_EQ(ChildCount(root.get()), 2u);
    const BT_Node* combat = Child(root.get(), 0);
    const BT_Node* inSight = Child(combat, 0);
    ASSERT_EQ(ChildCount(inSight), 2u);
    // Walks down through the decorator and composite layers by index to reach the step sequence of
    // each branch.
    const BT_Node* attack = Child(Child(Child(inSight, 0), 0), 0);
    const BT_Node* spotting = Child(Child(Child(inSight, 1), 0), 0);
    const BT_Node* search = Child(Child(combat, 1), 0);
    const BT_Node* patrol = Child(Child(Child(root.get(), 1), 0), 0);
    EXPECT_NE(dynamic_cast<const BT_Decorator_StartIfBlackboardBool*>(Child(inSight, 0)), nullptr);
    EXPECT_NE(dynamic_cast<const BT_BlackBoardBool*>(Child(inSight, 1)), nullptr);
    EXPECT_NE(dynamic_cast<const BT_AbortIfBlackBoardValueIsExpected*>(Child(root.get(), 1)), nullptr);
    EXPECT_EQ(ChildCount(attack), 17u);
    EXPECT_EQ(ChildCount(spotting), 12u);
    EXPECT_EQ(ChildCount(search), 12u);
    EXPECT_EQ(ChildCount(patrol), 12u);
    // The patrol sequence's ninth step is the very node handed back by BuildEnemyTree.
    EXPECT_EQ(Child(patrol, 8), find);
    EXPECT_NE(dynamic_cast<const BT_DealDamageToActor*>(Child(attack, 9)), nullptr);
    const auto* longWait = dynamic_cast<const BT_WaitNode*>(Child(attack, 13));
    ASSERT_NE(longWait, nullptr);
    // The attack's 7-second wait is what keeps the attacker alerted through the first 60 frames of
    // its test below.
    EXPECT_EQ(longWait->GetWaitTime(), 7.0f);
}

TEST_F(EnemyTest, BranchesFollowWhatTheKnightKnows)
{
    AddFloor(0, 0, 2000, 2000);
    // The player starts far away so no knight sees it unless the test writes PlayerLOS itself.
    Actor player = AddCharacter("BP_Player", { 0, 81, 2000 });
    Actor spotter = MakeEnemy({ 0, 81, 0 }, Entry(""));
    Actor attacker = MakeEnemy({ 500, 81, 0 }, Entry(""));
    Actor patroller = MakeEnemy({ -500, 81, 0 }, Entry(R"({"Name": "PatrolPoints", "Value": [{"x": 300, "y": -500}, {"x": 0, "y": -500}]})"));
    // Start fills each knight's "Player" key from the actor named BP_Player and gives the knight a
    // PathFindingComponent, which MakeEnemy did not add.
    myScene->Start();
    EXPECT_EQ(Read<Actor>(spotter, "Player").GetID(), player.GetID());
    EXPECT_TRUE(spotter.HasComponent<PathFindingComponent>());

    // Seen, out of reach, not yet alerted: turn, pause, raise the alarm and go.
    Board(spotter).Set("PlayerLOS", true);
    Board(spotter).Set("MeleeRange", false);
    Board(spotter).Set("Alerted", false);
    Board(spotter).Set("PlayerLastKnownPos", Vec3(300, 81, 0));
    Think(spotter, 1);
    EXPECT_TRUE(Param(spotter, "IsAlert"));
    EXPECT_TRUE(Read<bool>(spotter, "Active"));
    // From (0, 81, 0) toward the last known position (300, 81, 0), the knight's forward turns to
    // +x in one tick.
    EXPECT_NEAR(spotter.GetTransform()->GetForward().GetNormalized().x, 1.0f, 1e-4f);
    EXPECT_FALSE(Read<bool>(spotter, "Alerted", true));
    // Eight more ticks, 0.8 s, finish the pause and raise Alerted.
    Think(spotter, 8);
    EXPECT_TRUE(Read<bool>(spotter, "Alerted"));
    EXPECT_TRUE(Param(spotter, "IsChasing"));
    // Alerted now: the search takes over and walks to the last known position.
    Think(spotter, 1);
    EXPECT_FALSE(Param(spotter, "IsAlert"));
    EXPECT_TRUE(Param(spotter, "IsChasing"));
    EXPECT_TRUE(spotter.GetComponent<AIControllerComponent>()->GetController(Controller::Arrive)->IsEnabled());

    // In melee range: the attack runs to its end although sight is lost on the way.
    Board(attacker).Set("PlayerLOS", true);
    Board(attacker).Set("MeleeRange", true);
    Board(attacker).Set("Alerted", true);
    Board(attacker).Set("PlayerLastKnownPos", Vec3(500, 81, 60));
    // The first melee tick only sets IsInMeleeRange; damage comes later in the sequence.
    Think(attacker, 1);
    EXPECT_TRUE(Param(attacker, "IsInMeleeRange"));
    EXPECT_EQ(theDamageCalls, 0);
    // The attack sits under a start-gated decorator, so clearing sight and range now does not stop
    // it.
    Board(attacker).Set("PlayerLOS", false);
    Board(attacker).Set("MeleeRange", false);
    Think(attacker, 3);
    // The hit lands on the fourth tick with the damage of 7.
    EXPECT_EQ(theDamageCalls, 1);
    EXPECT_EQ(theLastDamage, 7);
    EXPECT_TRUE(Param(attacker, "IsHit"));
    Think(attacker, 60);
    EXPECT_TRUE(Read<bool>(attacker, "Alerted")); // still in its 7-second wait
    // Ten more frames pass the 7-second wait. The attack then clears Alerted, PlayerLOS and IsHit
    // without striking again.
    Think(attacker, 10);
    EXPECT_FALSE(Read<bool>(attacker, "Alerted", true));
    EXPECT_FALSE(Read<bool>(attacker, "PlayerLOS", true));
    EXPECT_FALSE(Param(attacker, "IsHit"));
    EXPECT_EQ(theDamageCalls, 1);

    // Patrol waits a second, then walks to its points, but only while active.
    Board(patroller).Set("Alerted", false);
    // 1.5 s with no Active key: the patrol branch never starts walking.
    Think(patroller, 15);
    EXPECT_FALSE(Param(patroller, "IsPatroling"));
    Board(patroller).Set("Active", true);
    // About one second of waiting, then the walk. The first point, level (300, -500), becomes
    // engine (-500, 0, 300).
    Think(patroller, 11);
    EXPECT_TRUE(Param(patroller, "IsPatroling"));
    EXPECT_EQ(Read<Vec3>(patroller, "MoveTarget"), Vec3(-500, 0, 300));
    // The player coming into sight aborts it.
    Board(patroller).Set("PlayerLOS", true);
    Board(patroller).Set("PlayerLastKnownPos", Vec3(-500, 81, 200));
    // The patrol branch's abort decorator stops it in the same tick that the spotting branch
    // raises IsAlert.
    Think(patroller, 1);
    EXPECT_TRUE(Param(patroller, "IsAlert"));
    EXPECT_FALSE(Param(patroller, "IsPatroling"));
}

TEST_F(EnemyTest, AKnightPatrolsSpotsChasesAndAttacks)
{
    AddFloor(0, 0, 2000, 2000);
    // Twenty by twenty cells of 100 units, covering -1000 to 1000 on x and z.
    const auto mesh = MakeGridNavMesh({ .cellsX = 20, .cellsZ = 20, .cellSize = 100.0f, .originX = -1000.0f, .originZ = -1000.0f });
    // Far behind the patrol line, so the knight sees nothing while it patrols.
    Actor player = AddCharacter("BP_Player", { 0, 81, -1800 });
    // Patrol between (20, 0, 60) and (420, 0, 40), active from the start
    // (points off the cells' edges, where the mesh has a triangle under them).
    Actor knight = MakeEnemy({ 20, 81, 60 }, Entry(R"({"Name": "PatrolPoints", "Value": [{"x": 60, "y": 20}, {"x": 40, "y": 420}]},
                                                   {"Name": "IsActiveOnStart", "Value": true})"));
    // The path finder gets the mesh before Start, so the patrol can plan from the first frame.
    knight.AddComponent<PathFindingComponent>(mesh);
    // The game's enemy component starts every knight calm.
    Board(knight).Set("Alerted", false);
    myScene->Start();

    constexpr float Frame = 1.0f / 30.0f;
    // Steps the whole scene at 30 frames a second until aUntil holds or aSeconds pass, and reports
    // which.
    const auto run = [&](float aSeconds, const auto& aUntil) {
        for (float t = 0.0f; t < aSeconds; t += Frame)
        {
            myScene->Update(Frame);
            if (aUntil())
            {
                return true;
            }
        }
        return false;
    };

    // Patrol: it reaches its first point, turns round and walks to the second.
    EXPECT_TRUE(run(15.0f, [&] { return knight.GetWorldPosition().x > 350.0f; }));
    EXPECT_NEAR(knight.GetWorldPosition().z, 40.0f, 30.0f);
    EXPECT_FALSE(Read<bool>(knight, "PlayerLOS", true));

    // The player steps into view ahead of it: spotted, alerted, chased, attacked.
    const Vec3 forward = knight.GetTransform()->GetForward();
    // 500 units straight ahead on the ground plane, so the player lands in front of the knight.
    const Vec3 ahead = knight.GetWorldPosition() + Vec3(forward.x, 0, forward.z).GetNormalized() * 500.0f;
    Place(player, { ahead.x, 81, ahead.z });
    EXPECT_TRUE(run(2.0f, [&] { return Read<bool>(knight, "Alerted"); }));
    EXPECT_TRUE(Read<bool>(knight, "PlayerLOS"));
    // Measured once the alarm is raised, so the last check shows the chase closed over 200 units
    // before the hit.
    const float startDistance = (player.GetWorldPosition() - knight.GetWorldPosition()).Length();
    EXPECT_TRUE(run(6.0f, [&] { return theDamageCalls > 0; }));
    EXPECT_EQ(theLastDamage, 7);
    EXPECT_LT((player.GetWorldPosition() - knight.GetWorldPosition()).Length(), startDistance - 200.0f);
}
