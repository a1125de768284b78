// Sight perception on a small physics scene: the view distance, the cone,
// the 360-degree radius, the height limits, occlusion, the enemy's own
// capsule, the test interval, the first-seen stamp and melee hysteresis.

#include "AITestScene.h"

#include <Korvel/ai/AIPerceptionComponent.h>

#include <cstdint>
#include <optional>

using namespace Korvel;
using namespace AITest;

namespace
{
    class SightTest : public AIScene
    {
    protected:
        // An enemy at the origin looking along +z, and the player.
        void Build(const Vec3& aPlayer, std::optional<Vec3> aWallCentre = std::nullopt, Vec3 aWallHalf = { 100, 100, 10 })
        {
            myEnemy = AddCharacter("Knight", { 0, 0, 0 });
            myEnemy.AddComponent<AIBlackboard>();
            GiveSettings(myEnemy);
            myEnemy.AddComponent<AIPerceptionComponent>();
            myPlayer = AddCharacter("BP_Player", aPlayer);
            if (aWallCentre)
            {
                AddBox(*aWallCentre, aWallHalf);
            }
            myScene->Start();
        }

        AISense_Sight& Sight()
        {
            return static_cast<AISense_Sight&>(*myEnemy.GetComponent<AIPerceptionComponent>()->GetSenses().front());
        }

        // One test: a frame long enough to reach the interval.
        void Look() { myEnemy.GetComponent<AIPerceptionComponent>()->Update(0.2f); }

        Actor myEnemy;
        Actor myPlayer;
    };
}

TEST_F(SightTest, SeesThePlayerOnlyWhereTheRulesAllow)
{
    struct Case
    {
        const char* what;
        Vec3 player;
        std::optional<Vec3> wall;
        bool seen;
    };
    const Case cases[] = {
        { "ahead inside the cone", { 100, 0, 500 }, std::nullopt, true },
        { "exactly at the view distance", { 0, 0, 1000 }, std::nullopt, false },
        { "beyond the view distance", { 0, 0, 1200 }, std::nullopt, false },
        { "outside the cone, beyond the radius", { 500, 0, 300 }, std::nullopt, false },
        { "behind, inside the 360-degree radius", { 0, 0, -150 }, std::nullopt, true },
        { "behind, beyond the radius", { 0, 0, -400 }, std::nullopt, false },
        { "feet more than 10 units lower", { 0, -40, 500 }, std::nullopt, false },
        { "feet 5 units lower", { 0, -5, 500 }, std::nullopt, true },
        { "180 units above", { 0, 180, 500 }, std::nullopt, false },
        { "170 units above", { 0, 170, 500 }, std::nullopt, true },
        { "behind a wall", { 0, 0, 500 }, Vec3{ 0, 0, 250 }, false },
        { "inside the radius behind a wall", { 0, 0, -150 }, Vec3{ 0, 0, -90 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(c.player, c.wall);
        Look();
        ASSERT_TRUE(Board(myEnemy).Has("PlayerLOS"));
        EXPECT_EQ(Read<bool>(myEnemy, "PlayerLOS"), c.seen);
        EXPECT_EQ(Board(myEnemy).Has("PlayerLastKnownPos"), c.seen);
        if (c.seen)
        {
            // The ray's hit point lies on the player's capsule, short of its centre.
            const Vec3 seenAt = Read<Vec3>(myEnemy, "PlayerLastKnownPos");
            EXPECT_LT((seenAt - c.player).Length(), 81.0f);
            EXPECT_EQ(seenAt, Sight().GetLastKnownPosition());
        }
        myScene->Clear();
        myScene = std::make_unique<Scene>();
        myScene->CreatePhysicsScene();
    }
}

TEST_F(SightTest, TestsRunOnTheIntervalAndStampTheFirstSighting)
{
    Build({ 0, 0, 500 });
    AISense_Sight& sight = Sight();
    EXPECT_NEAR(sight.GetHorizontalCosine(), std::cos(45.0f * 3.1415927f / 180.0f), 1e-6f);
    EXPECT_NEAR(sight.GetVerticalCosine(), std::cos(30.0f * 3.1415927f / 180.0f), 1e-6f);

    myEnemy.GetComponent<AIPerceptionComponent>()->Update(0.1f);
    EXPECT_FALSE(Board(myEnemy).Has("PlayerLOS")); // 0.1 s: no test yet
    myEnemy.GetComponent<AIPerceptionComponent>()->Update(0.1f);
    EXPECT_TRUE(Read<bool>(myEnemy, "PlayerLOS"));
    EXPECT_EQ(sight.GetElapsed(), 0.0f);

    // A second sighting keeps the first stamp; losing and regaining sight renews it.
    Board(myEnemy).Set("PlayerSeenFirstTimeSeen", std::int64_t{ 5 });
    Look();
    EXPECT_EQ(Read<std::int64_t>(myEnemy, "PlayerSeenFirstTimeSeen"), 5);
    EXPECT_GE(Read<std::int64_t>(myEnemy, "PlayerSeenLastTimeStamp"), 5);
    myPlayer.GetComponent<CharacterControllerComponent>()->GetController().SetPosition({ 0, 0, 5000 });
    myPlayer.GetTransform()->SetLocalPosition({ 0, 0, 5000 });
    Look();
    EXPECT_FALSE(Read<bool>(myEnemy, "PlayerLOS", true));
    myPlayer.GetComponent<CharacterControllerComponent>()->GetController().SetPosition({ 0, 0, 500 });
    myPlayer.GetTransform()->SetLocalPosition({ 0, 0, 500 });
    Look();
    EXPECT_TRUE(Read<bool>(myEnemy, "PlayerLOS"));
    EXPECT_GT(Read<std::int64_t>(myEnemy, "PlayerSeenFirstTimeSeen"), 5);

    // Without a player nothing is written, although the old sighting is out of view.
    myScene->DestroyActor(myPlayer);
    myScene->ProcessPendingDestroy();
    const std::int64_t lastSeen = Read<std::int64_t>(myEnemy, "PlayerSeenLastTimeStamp");
    Look();
    EXPECT_TRUE(Read<bool>(myEnemy, "PlayerLOS"));
    EXPECT_EQ(Read<std::int64_t>(myEnemy, "PlayerSeenLastTimeStamp"), lastSeen);
}

TEST_F(SightTest, MeleeRangeHasHysteresis)
{
    Build({ 0, 0, 500 });
    struct Case
    {
        const char* what;
        std::optional<bool> before;
        float distance;
        bool after;
    };
    // "Combat"/"MeleeRange" is 100 in the knight's settings.
    const Case cases[] = {
        { "absent, exactly at the range", std::nullopt, 100.0f, false },
        { "absent, inside", std::nullopt, 99.0f, true },
        { "out, exactly at the range", false, 100.0f, true },
        { "out, beyond", false, 100.5f, false },
        { "in, within the margin", true, 150.0f, true },
        { "in, past the margin", true, 150.5f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh blackboard per case, so "absent" is absent.
        Actor knight = myScene->CreateActor("Knight");
        knight.AddComponent<AIBlackboard>();
        GiveSettings(knight);
        if (c.before)
        {
            Board(knight).Set("MeleeRange", *c.before);
        }
        RaycastHit hit;
        hit.distance = c.distance;
        Sight().OnPlayerSeen(hit, knight);
        EXPECT_EQ(Read<bool>(knight, "MeleeRange"), c.after);
        EXPECT_TRUE(Read<bool>(knight, "PlayerLOS"));
    }

    Actor bare = myScene->CreateActor("Bare");
    bare.AddComponent<AIBlackboard>();
    RaycastHit hit;
    hit.distance = 10.0f;
    Sight().OnPlayerSeen(hit, bare);
    EXPECT_FALSE(Read<bool>(bare, "MeleeRange", true)); // no settings: range 10, and 10 is not < 10
    bare.GetComponent<AIBlackboard>()->Set("MeleeRange", false);
    Sight().OnPlayerSeen(hit, bare);
    EXPECT_TRUE(Read<bool>(bare, "MeleeRange"));
}

TEST_F(SightTest, RaysPassThroughTheCastersOwnShapes)
{
    // The caster stands between the ray's start and a wall.
    Actor caster = AddBox({ 0, 0, 100 }, { 40, 40, 40 });
    Actor wall = AddBox({ 0, 0, 300 }, { 40, 40, 40 });
    myScene->Start();
    RaycastHit hit;
    ASSERT_TRUE(PhysicsScene::Raycast(myScene->GetPhysicsScene(), { 0, 0, 0 }, { 0, 0, 1 }, 1000.0f, hit, 7));
    EXPECT_EQ(hit.actorID, static_cast<int32_t>(caster.GetID()));
    ASSERT_TRUE(PhysicsScene::RaycastIgnoring(myScene->GetPhysicsScene(), { 0, 0, 0 }, { 0, 0, 1 }, 1000.0f, hit, 7, caster.GetID()));
    EXPECT_EQ(hit.actorID, static_cast<int32_t>(wall.GetID()));
    EXPECT_NEAR(hit.distance, 260.0f, 1e-3f);
    EXPECT_FALSE(PhysicsScene::RaycastIgnoring(myScene->GetPhysicsScene(), { 0, 0, 0 }, { 0, 0, 1 }, 1000.0f, hit, 8, caster.GetID()));
    EXPECT_FALSE(PhysicsScene::RaycastIgnoring(nullptr, { 0, 0, 0 }, { 0, 0, 1 }, 1000.0f, hit, 7, caster.GetID()));
}

TEST_F(SightTest, IncompleteSettingsSeeNothingAndDoNotThrow)
{
    myEnemy = AddCharacter("Knight", { 0, 0, 0 });
    myEnemy.AddComponent<AIBlackboard>();
    GiveSettings(myEnemy, R"({"Sight": {"HorizontalFOV": 90.0}})");
    myEnemy.AddComponent<AIPerceptionComponent>();
    myPlayer = AddCharacter("BP_Player", { 0, 0, 100 });
    myScene->Start();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NO_THROW(Look());
    }
    // Without a view distance nothing is in view.
    EXPECT_FALSE(Read<bool>(myEnemy, "PlayerLOS", true));
}
