// Statistics and their frame rules, the save data that components register
// with, the level-start checkpoint and what respawns read from it.
#include "GameplayTestSupport.h"

#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/Checkpoints.h>
#include <Korvel/components/StatComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/SaveDataComponent.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace
{
    using namespace KorvelTest;
    using Korvel::Actor;
    using Korvel::StatComponent;

    class StatTest : public GameplayTest
    {
    protected:
        // Reuses the first scene the fixture made, so each call adds a fresh actor with its own
        // component to that scene, starting from the defaults.
        StatComponent* NewStats()
        {
            Korvel::Scene& scene = myScenes.empty() ? NewScene() : *myScenes.front();
            return scene.CreateActor("Stats").AddComponent<StatComponent>();
        }
    };

    TEST_F(StatTest, OnCreateFillsTheTwentyThreeDefaultsAndUnknownNamesStayUnknown)
    {
        StatComponent* stats = NewStats();
        const std::map<std::string, float> expected{
            { "Health", 100 }, { "MaxHealth", 100 }, { "HealthIncrease", 100 }, { "Unkill", 0 }, { "Immune", 0 },
            { "Mana", 100 }, { "MaxMana", 100 }, { "ManaIncrease", 100 }, { "DamageMultiplier", 1 },
            { "DamageMultiplierTotal", 1 }, { "SpeedMultiplier", 1 }, { "SpeedMultiplierTotal", 1 }, { "MaxSpeed", 800 },
            { "MaxForce", 1000 }, { "XP", 0 }, { "Level", 1 }, { "LevelPercentage", 1.25f }, { "LevelCap", 100 },
            { "XPOnKill", 0 }, { "AlertRange", 2000 }, { "FleeRange", 2000 }, { "SingleTargetRange", 10 }, { "AoERange", 10 },
        };
        // Exactly 23 entries exist after creation; adding a default changes this count and the
        // snapshot size checked in a later test.
        EXPECT_EQ(stats->GetStats().size(), expected.size());
        for (const auto& [name, value] : expected)
        {
            EXPECT_FLOAT_EQ(stats->GetStat(name), value) << name;
        }
        EXPECT_TRUE(stats->IsAlive());

        // Names are exact; nothing creates a statistic.
        stats->SetStat("health", 5.0f);
        stats->ModifyStat("Stamina", 5.0f);
        stats->MultiplyStat("Stamina", 5.0f);
        EXPECT_FALSE(stats->HasStat("health"));
        EXPECT_FALSE(stats->HasStat("Stamina"));
        EXPECT_EQ(stats->GetStats().size(), expected.size());
        // GetStat on an unknown name throws std::out_of_range rather than returning a default. The
        // test pins the standard library's message for a missing unordered_map key, so the lookup
        // must stay a throwing unordered_map access.
        try
        {
            stats->GetStat("Stamina");
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
        }
    }

    // One frame-rule scenario: a label for failure messages, a setup run on a fresh component, how
    // many updates follow, the statistics to check afterwards (others are not checked) and the
    // expected IsAlive result.
    struct RuleCase
    {
        const char* name;
        std::function<void(StatComponent&)> prepare;
        int updates;
        std::map<std::string, float> expected;
        bool alive;
    };

    TEST_F(StatTest, FrameRulesClampRefillLevelUpAndDecideLife)
    {
        // Level-up numbers with the defaults, cap 100 and LevelPercentage 1.25. 250 XP exceeds
        // 100, so one frame gives level 2, XP 150 and cap 100 × 1.25 = 125. The next frame gives
        // level 3, XP 25 and cap 156.25. 25 is below that, so a third frame changes nothing.
        const std::vector<RuleCase> cases{
            { "health and mana clamp to their maxima",
              [](StatComponent& s) { s.SetStat("Health", 150); s.SetStat("Mana", 130); }, 1, { { "Health", 100 }, { "Mana", 100 } }, true },
            { "unkillable refills in the update that would kill",
              [](StatComponent& s) { s.SetStat("Unkill", 1); s.SetStat("Health", 0); s.SetStat("Mana", 3); }, 1,
              { { "Health", 100 }, { "Mana", 100 } }, true },
            { "immune ignores modified health but not a set one",
              [](StatComponent& s) { s.SetStat("Immune", 1); s.ModifyStat("Health", -50); EXPECT_FLOAT_EQ(s.GetStat("Health"), 100); s.SetStat("Health", 0); },
              1, { { "Health", 0 } }, false },
            { "immunity below 1 lets damage through",
              [](StatComponent& s) { s.SetStat("Immune", 0.5f); s.ModifyStat("Health", -50); }, 1, { { "Health", 50 } }, true },
            { "health of exactly zero is dead", [](StatComponent& s) { s.SetStat("Health", 0); }, 1, { { "Health", 0 } }, false },
            { "a heal above zero brings life back",
              [](StatComponent& s) { s.SetStat("Health", 0); s.Update(0.0f); s.ModifyStat("Health", 1); }, 1, { { "Health", 1 } }, true },
            { "experience equal to the cap gives no level",
              [](StatComponent& s) { s.SetStat("XP", 100); }, 1, { { "Level", 1 }, { "XP", 100 } }, true },
            { "one level per frame: 250 experience, first frame",
              [](StatComponent& s) { s.SetStat("XP", 250); }, 1, { { "Level", 2 }, { "XP", 150 }, { "LevelCap", 125 } }, true },
            { "one level per frame: second frame",
              [](StatComponent& s) { s.SetStat("XP", 250); }, 2, { { "Level", 3 }, { "XP", 25 }, { "LevelCap", 156.25f } }, true },
            { "one level per frame: third frame changes nothing",
              [](StatComponent& s) { s.SetStat("XP", 250); }, 3, { { "Level", 3 }, { "XP", 25 }, { "LevelCap", 156.25f } }, true },
            { "a level raises the maxima and overfills until the next frame",
              [](StatComponent& s) { s.SetStat("XP", 101); s.SetStat("DamageMultiplier", 2); s.SetStat("SpeedMultiplier", 3); }, 1,
              { { "MaxHealth", 200 }, { "Health", 300 }, { "MaxMana", 200 }, { "Mana", 300 }, { "DamageMultiplierTotal", 2 },
                { "SpeedMultiplierTotal", 3 } }, true },
            { "and the next frame clamps",
              [](StatComponent& s) { s.SetStat("XP", 101); }, 2, { { "Health", 200 }, { "Mana", 200 } }, true },
        };
        // Each case gets a new component, so nothing set by an earlier case carries over. Across
        // the cases, Immune at 1 blocks ModifyStat on Health but not SetStat. Unkill turns a
        // lethal update into a refill of Health and Mana to their maxima. Life needs Health above
        // zero.
        for (const RuleCase& test : cases)
        {
            StatComponent* stats = NewStats();
            test.prepare(*stats);
            // A level adds to the maxima, 100 to 200, and overfills Health and Mana to 300 for
            // that frame only. The clamp in the following update brings them to 200.
            for (int i = 0; i < test.updates; ++i)
            {
                stats->Update(1.0f / 60.0f);
            }
            for (const auto& [name, value] : test.expected)
            {
                EXPECT_FLOAT_EQ(stats->GetStat(name), value) << test.name << ": " << name;
            }
            EXPECT_EQ(stats->IsAlive(), test.alive) << test.name;
        }
    }

    // Adding the camera, statistics and barrier components brings one shared SaveDataComponent,
    // and each registers a save and a restore callback with it; the test never adds that store
    // itself.
    TEST_F(StatTest, CameraStatsAndBarrierShareOneStoreAndTheTransformIsSavedWithThem)
    {
        Korvel::Scene& scene = NewScene();
        const Actor target = Place(scene, "Target", { 1, 2, 3 });
        const Actor actor = Place(scene, "Guard", { 10, 0, 0 });
        actor.AddComponent<Korvel::CameraComponent>()->SetTarget(target);
        actor.AddComponent<StatComponent>()->SetStat("XP", 42);
        actor.AddComponent<Korvel::BarrierComponent>()->myState = false;
        Korvel::SaveDataComponent* store = actor.GetComponent<Korvel::SaveDataComponent>();
        EXPECT_EQ(store->GetSaveList().GetSize(), 3u);
        EXPECT_EQ(store->GetRestoreList().GetSize(), 3u);
        // A slot of -1 means the store has not saved yet; Start saves into slot 0.
        EXPECT_EQ(store->GetSaveSlot(), -1);

        scene.Start();
        // The store is looked up again after Start instead of reusing the pointer taken before it.
        store = actor.GetComponent<Korvel::SaveDataComponent>();
        EXPECT_EQ(store->GetSaveSlot(), 0);
        // The transform found the store at its start and saved as well.
        EXPECT_EQ(store->GetSaveList().GetSize(), 4u);
        // Snapshots are keyed by component type ID. The statistics snapshot holds the 23 name and
        // value pairs; the barrier's is a single byte, 0 for a false state.
        const auto* stats = store->FindSnapshot<Korvel::StatSnapshot>(Korvel::GetComponentTypeID<StatComponent>());
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->size(), 23u);
        EXPECT_NE(std::find(stats->begin(), stats->end(), std::pair<std::string, float>("XP", 42.0f)), stats->end());
        const auto* camera = store->FindSnapshot<Korvel::CameraSnapshot>(Korvel::GetComponentTypeID<Korvel::CameraComponent>());
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->target, target);
        const auto* barrier = store->FindSnapshot<uint8_t>(Korvel::GetComponentTypeID<Korvel::BarrierComponent>());
        ASSERT_NE(barrier, nullptr);
        EXPECT_EQ(*barrier, 0);
        ASSERT_NE(store->FindSnapshot(Korvel::GetComponentTypeID<Korvel::TransformComponent>()), nullptr);

        // A second start saves nothing; an explicit save replaces each snapshot.
        scene.Start();
        // The unchanged snapshot address shows the second Start left the statistics snapshot in
        // place.
        EXPECT_EQ(store->FindSnapshot<Korvel::StatSnapshot>(Korvel::GetComponentTypeID<StatComponent>()), stats);
        store->Save(3);
        EXPECT_EQ(store->GetSaveSlot(), 3);
        EXPECT_NE(store->FindSnapshot<Korvel::StatSnapshot>(Korvel::GetComponentTypeID<StatComponent>()), nullptr);

        // Restoring brings the saved values back and refills health and mana.
        StatComponent* live = actor.GetComponent<StatComponent>();
        live->SetStat("XP", 7);
        live->SetStat("Health", 3);
        actor.GetComponent<Korvel::BarrierComponent>()->myState = true;
        const Actor other = Place(scene, "Other", {});
        actor.GetComponent<Korvel::CameraComponent>()->SetTarget(other);
        store->GetRestoreList().Invoke();
        EXPECT_FLOAT_EQ(live->GetStat("XP"), 42);
        EXPECT_FLOAT_EQ(live->GetStat("Health"), 100);
        EXPECT_FALSE(actor.GetComponent<Korvel::BarrierComponent>()->myState);
        EXPECT_EQ(actor.GetComponent<Korvel::CameraComponent>()->GetTarget(), target);
        // Restoring the target also puts the camera's smoothed position straight onto the target's
        // position.
        ExpectNear(actor.GetComponent<Korvel::CameraComponent>()->GetSmoothedTargetPosition(), { 1, 2, 3 }, 1e-5f);
    }

    // No Start runs, so the store holds no snapshots. Invoking the restore list still refills
    // health from 5 to 100, and the barrier keeps the false state it was given.
    TEST_F(StatTest, RestoringWithoutSnapshotsRefillsOnlyTheStatistics)
    {
        Korvel::Scene& scene = NewScene();
        const Actor actor = scene.CreateActor("Fresh");
        actor.AddComponent<StatComponent>()->SetStat("Health", 5);
        actor.AddComponent<Korvel::BarrierComponent>()->myState = false;
        actor.GetComponent<Korvel::SaveDataComponent>()->GetRestoreList().Invoke();
        EXPECT_FLOAT_EQ(actor.GetComponent<StatComponent>()->GetStat("Health"), 100);
        EXPECT_FALSE(actor.GetComponent<Korvel::BarrierComponent>()->myState);
    }

    // The transform starts before any SaveDataComponent exists, so it never registers with the
    // store the statistics component brings later. An explicit Save then holds statistics but no
    // transform.
    TEST_F(StatTest, ATransformWhoseStoreComesAfterItsStartIsNotSaved)
    {
        Korvel::Scene& scene = NewScene();
        const Actor actor = scene.CreateActor("Late");
        scene.Start();
        actor.AddComponent<StatComponent>();
        Korvel::SaveDataComponent* store = actor.GetComponent<Korvel::SaveDataComponent>();
        store->Save(0);
        EXPECT_NE(store->FindSnapshot(Korvel::GetComponentTypeID<StatComponent>()), nullptr);
        EXPECT_EQ(store->FindSnapshot(Korvel::GetComponentTypeID<Korvel::TransformComponent>()), nullptr);
        // No start is known for this actor, matching the missing transform snapshot.
        EXPECT_FALSE(Korvel::GetSavedStartPosition(actor).has_value());
    }

    TEST_F(StatTest, BarrierStateFollowsLifeWithItsPolarity)
    {
        Korvel::Scene& scene = NewScene();
        const Actor actor = scene.CreateActor("Barrier");
        auto* barrier = actor.AddComponent<Korvel::BarrierComponent>();
        barrier->myState = false;
        // With no StatComponent on the actor, Update keeps whatever state was set.
        barrier->Update(0.0f);
        EXPECT_FALSE(barrier->myState) << "without statistics the state is left alone";

        StatComponent* stats = actor.AddComponent<StatComponent>();
        // The barrier is looked up again after the statistics component is added rather than
        // reusing the earlier pointer.
        barrier = actor.GetComponent<Korvel::BarrierComponent>();
        // The statistics update runs before the barrier's each time, so the barrier reads a life
        // already decided for that frame. With the default polarity alive gives true and dead
        // gives false; clearing the polarity inverts that.
        stats->Update(0.0f);
        barrier->Update(0.0f);
        EXPECT_TRUE(barrier->myState);
        stats->SetStat("Health", 0);
        stats->Update(0.0f);
        barrier->Update(0.0f);
        EXPECT_FALSE(barrier->myState);
        barrier->myPolarity = false;
        barrier->Update(0.0f);
        EXPECT_TRUE(barrier->myState);
    }

    // The level's start and its checkpoints are what a respawn goes to; the
    // start is recorded by the level-start checkpoint, not by the origin.
    TEST_F(StatTest, TheLevelStartAndTheCheckpointsAreRecorded)
    {
        Korvel::Scene& scene = NewScene();
        // The player carries its own store, so there is somewhere to record its start during
        // Start.
        const Actor player = Place(scene, "BP_Player", { 300, 40, -120 });
        player.AddComponent<Korvel::SaveDataComponent>();
        const Actor first = Place(scene, "BP_DebugCheckpoint", { 1000, 0, 0 });
        first.AddComponent<Korvel::DebugCheckpoint>();
        Place(scene, "Scenery", { 5, 5, 5 });
        const Actor second = Place(scene, "BP_DebugCheckpoint2", { 2000, 50, 0 });
        second.AddComponent<Korvel::DebugCheckpoint>();
        scene.Start();

        // Moving the player after Start shows the start was recorded at Start, not read from the
        // live transform.
        player.GetTransform()->SetLocalPosition({ 9999, 0, 0 });
        const auto start = Korvel::GetSavedStartPosition(player);
        ASSERT_TRUE(start.has_value());
        ExpectNear(*start, { 300, 40, -120 }, 1e-4f);

        // Only the two checkpoint actors come back, in the order they were placed; the scenery and
        // the player are left out.
        const auto checkpoints = Korvel::CollectCheckpointPositions(scene);
        ASSERT_EQ(checkpoints.size(), 2u);
        ExpectNear(checkpoints[0], { 1000, 0, 0 }, 1e-4f);
        ExpectNear(checkpoints[1], { 2000, 50, 0 }, 1e-4f);
        // Only the player gets a saved start here.
        EXPECT_FALSE(Korvel::GetSavedStartPosition(first).has_value());
    }
}
