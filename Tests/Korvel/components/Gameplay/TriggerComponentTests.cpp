// The trigger-driven components: their readers and timing, switches and their
// targets, and what a character controller walking through their trigger
// volumes reports in a small physics scene.
#include "GameplayTestSupport.h"

#include <Korvel/components/ShakeComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsTypes.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <map>

namespace
{
    using namespace KorvelTest;
    using Korvel::Actor;

    // One update in these tests is 1/16 s, a power of two, so summed times stay exact and update n
    // falls at n/16 seconds.
    constexpr float theStep = 0.0625f;

    class TriggerTest : public GameplayTest
    {
    protected:
        // Builds a component as a level file would. It adds the component to a new actor and
        // deserializes it from the given property pairs, then returns a fresh lookup from the
        // actor.
        template <typename T>
        T* Read(Korvel::Scene& aScene, const std::string& aName, const std::vector<std::pair<std::string, std::string>>& aProperties)
        {
            const Actor actor = aScene.CreateActor(aName);
            T* component = actor.AddComponent<T>();
            const EntryJson entry(PropertiesJson(aProperties));
            component->Deserialize(entry.Get(), {});
            return actor.GetComponent<T>();
        }
    };

    TEST_F(TriggerTest, HurtBoxesWaitOutTheirDelayThenCycleOffAndOn)
    {
        Korvel::Scene& scene = NewScene();
        const struct
        {
            const char* name;
            std::vector<std::pair<std::string, std::string>> properties;
            // Maps an update count to whether the box hurts after that many updates; the map is
            // ordered, so the loop below only ever moves forward.
            std::map<int, bool> hurting;
        } cases[] = {
            { "no off phase is always on", { { "OffTime", "0.1" }, { "OnTime", "3" }, { "Damage", "2" } }, { { 1, true }, { 50, true } } },
            { "a delay of 0.05 is no delay",
              { { "OffTime", "0.2" }, { "OnTime", "1" }, { "DelayTime", "0.05" } },
              { { 1, false }, { 4, false }, { 5, true }, { 21, true }, { 22, false }, { 25, false }, { 26, true } } },
            { "a real delay comes first",
              { { "OffTime", "0.2" }, { "OnTime", "1" }, { "DelayTime", "0.5" } },
              { { 1, false }, { 9, false }, { 10, false }, { 13, false }, { 14, true } } },
            { "no on time hurts for single frames",
              { { "OffTime", "0.2" }, { "OnTime", "0" } },
              { { 4, false }, { 5, true }, { 6, false }, { 9, false }, { 10, true }, { 11, false } } },
        };
        for (const auto& test : cases)
        {
            // All cases share one scene, each reading a new box that only its own case updates.
            Korvel::DamageComponent* box = Read<Korvel::DamageComponent>(scene, "BP_HurtBox", test.properties);
            int frame = 0;
            for (const auto& [at, hurting] : test.hurting)
            {
                // Advances this box one step at a time up to the next listed count, so each check
                // sees the state after exactly that many updates.
                while (frame < at)
                {
                    box->Update(theStep);
                    ++frame;
                }
                EXPECT_EQ(box->IsHurting(), hurting) << test.name << ", frame " << at;
            }
        }
        EXPECT_EQ(Read<Korvel::DamageComponent>(scene, "Box", { { "Damage", "3" } })->GetDamage(), 3);
        testing::internal::CaptureStdout();
        // A non-integer damage is rejected and leaves damage at 0, and a message naming the Damage
        // key goes to standard output, which the test captures.
        EXPECT_EQ(Read<Korvel::DamageComponent>(scene, "Box", { { "Damage", "2.5" } })->GetDamage(), 0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("\"Damage\""), std::string::npos);
    }

    TEST_F(TriggerTest, SpringsReadTheirSidesAndBringAShakeComponent)
    {
        Korvel::Scene& scene = NewScene();
        auto* spring = Read<Korvel::SpringComponent>(scene, "BP_Spring",
                                                     { { "Force", "2500" }, { "TopBounce", "true" }, { "BottomBounce", "1" }, { "SideBounce", "false" } });
        EXPECT_FLOAT_EQ(spring->myForce, 2500.0f);
        EXPECT_TRUE(spring->myTopBounce);
        EXPECT_FALSE(spring->myBottomBounce) << "only a JSON true";
        EXPECT_FALSE(spring->mySideBounce);
        EXPECT_TRUE(spring->GetActor().HasComponent<Korvel::ShakeComponent>());

        // With no properties all three sides default to bouncing.
        auto* defaults = Read<Korvel::SpringComponent>(scene, "BP_Spring2", {});
        EXPECT_TRUE(defaults->myTopBounce && defaults->myBottomBounce && defaults->mySideBounce);
        defaults->GetActor().GetTransform()->SetLocalScale({ 2, 3, 4 });
        // The rest scale is taken at Start from the local scale at that moment, here the {2, 3, 4}
        // set just before.
        scene.Start();
        EXPECT_EQ(defaults->GetActor().GetComponent<Korvel::SpringComponent>()->myRestScale, Vec3(2, 3, 4));
    }

    TEST_F(TriggerTest, SwitchesTriggerTheirNamedTargetsWhenTheirKindMay)
    {
        Korvel::Scene& scene = NewScene();
        const struct
        {
            const char* playerInteract;
            const char* fireballInteract;
            bool byPlayer;
            bool byFireball;
        } kinds[] = {
            { "false", "false", true, true }, { "true", "true", true, true }, { "true", "false", true, false }, { "false", "true", false, true },
        };
        for (const auto& kind : kinds)
        {
            auto* source = Read<Korvel::InteractComponent>(scene, "BP_Source", { { "PlayerInteract", kind.playerInteract }, { "FireballInteract", kind.fireballInteract } });
            // The second argument gives the kind: true for a player, false for a fireball. With
            // both flags false, as with both true, either kind may interact; a single true flag
            // limits it to that kind.
            EXPECT_EQ(source->Interact(true, true), kind.byPlayer) << kind.playerInteract << kind.fireballInteract;
            EXPECT_EQ(source->Interact(true, false), kind.byFireball) << kind.playerInteract << kind.fireballInteract;
        }

        auto* door = Read<Korvel::InteracteeComponent>(scene, "Door", { { "OneTime", "true" } });
        auto* gate = Read<Korvel::InteracteeComponent>(scene, "Gate", {});
        scene.CreateActor("Bare");
        // Reading drops "None" and the empty string from the target names. Names with no matching
        // actor, or whose actor has no interactee component, are kept, and interacting passes over
        // them.
        auto* lever = Read<Korvel::InteractComponent>(scene, "BP_Lever",
                                                      { { "ActorTest", "\"Door\"" }, { "ActorTest", "\"None\"" }, { "ActorTest", "\"\"" }, { "ActorTest", "\"Missing\"" },
                                                        { "ActorTest", "\"Bare\"" }, { "ActorTest", "\"Gate\"" }, { "Reinteractable", "true" } });
        EXPECT_EQ(lever->myTargetNames, (std::vector<std::string>{ "Door", "Missing", "Bare", "Gate" }));
        EXPECT_TRUE(door->myIsOneTime);
        ASSERT_TRUE(lever->Interact(true, true));
        EXPECT_TRUE(door->IsTriggered());
        EXPECT_TRUE(gate->IsTriggered()) << "targets after missing ones are still triggered";
        EXPECT_TRUE(gate->myIsReinteractable);
        // The first argument is the state handed to the targets, so false turns the one-time door
        // back off.
        lever->Interact(false, true);
        EXPECT_FALSE(door->IsTriggered());

        auto* empty = Read<Korvel::InteractComponent>(scene, "BP_Empty", {});
        // A switch with no targets still reports that the interaction was allowed.
        EXPECT_TRUE(empty->Interact(true, false));
    }

    TEST_F(TriggerTest, ATargetPlaysItsEffectOnlyWhenItTurnsOn)
    {
        Korvel::VFXManager& effects = Korvel::VFXManager::Get();
        effects.Init();
        effects.Clear();
        testing::internal::CaptureStdout();
        // The effect names a file that does not exist. What registering prints is captured and
        // discarded, yet the counts below show instances are still spawned under its name.
        effects.RegisterEffect("Sparkle", myFolder.Root() / "Missing.json", false);
        testing::internal::GetCapturedStdout();

        Korvel::Scene& scene = NewScene();
        auto* target = Read<Korvel::InteracteeComponent>(scene, "Target", { { "OnTriggerVFX", "\"Sparkle\"" } });
        // Without a renderer nothing is stamped and nothing fails.
        target->SetTriggered(true);
        EXPECT_EQ(effects.GetInstances().size(), 1u);
        target->SetTriggered(false);

        // The renderer's gameplay-event time is stamped (the application's
        // total time, 0 without one) only when the target turns on.
        Korvel::Renderer::Create();
        // Ties Renderer::Destroy to the end of the test's scope, so the renderer created here is
        // destroyed however the body leaves.
        struct DestroyRenderer
        {
            ~DestroyRenderer() { Korvel::Renderer::Destroy(); }
        } destroyRenderer;
        Korvel::Renderer& renderer = *Korvel::Renderer::Get();
        // Setting -1 before each trigger lets the following check tell whether that call stamped
        // the time.
        renderer.SetInteractionTime(-1.0f);
        target->SetTriggered(true);
        EXPECT_EQ(effects.GetInstances().size(), 2u);
        EXPECT_FLOAT_EQ(renderer.GetGameBufferData().myInteractionTime, 0.0f);
        renderer.SetInteractionTime(-1.0f);
        target->SetTriggered(true);
        EXPECT_EQ(effects.GetInstances().size(), 2u) << "already on";
        EXPECT_FLOAT_EQ(renderer.GetGameBufferData().myInteractionTime, -1.0f);
        target->SetTriggered(false);
        EXPECT_FLOAT_EQ(renderer.GetGameBufferData().myInteractionTime, -1.0f);
        // Off and then on again counts as a new turn-on, so a third instance appears and the time
        // is stamped again.
        target->SetTriggered(true);
        EXPECT_EQ(effects.GetInstances().size(), 3u);
        EXPECT_FLOAT_EQ(renderer.GetGameBufferData().myInteractionTime, 0.0f);
        effects.Clear();
    }

    // What a player's trigger handler hears while its controller walks in a
    // straight line through a row of volumes and back: each volume once per
    // entry, never on the way out.
    TEST_F(TriggerTest, ControllersHearEachTriggerVolumeOncePerEntry)
    {
        Korvel::Scene& scene = NewScene(true);
        // Each volume is a box-shaped trigger body at height 100 and the given x, so a player
        // moving along x passes through them in turn, 300 apart.
        const auto volume = [&scene](const std::string& aName, float aX) {
            Actor actor = Place(scene, aName, { aX, 100, 0 });
            auto* body = actor.AddComponent<Korvel::RigidBodyComponent>();
            body->SetCollisionFilter({ 1, 0xFFFFFFFFu, Korvel::CollisionShapeFlag::Trigger, 0 });
            body->AddCollider({ Korvel::ColliderShapeType::Box, Korvel::BoxCollider{ { 50, 100, 200 } } }, {});
            return actor;
        };
        const Actor death = volume("BP_RestartBox", 300);
        death.AddComponent<Korvel::DeathColliderComponent>();
        const Actor pickup = volume("BP_Health", 600);
        pickup.AddComponent<Korvel::HealthPickUpComponent>();
        const Actor checkpoint = volume("BP_DebugCheckpoint", 900);
        checkpoint.AddComponent<Korvel::DebugCheckpoint>();
        const Actor source = volume("BP_Switch", 1200);
        // The switch names "Door" before that actor exists; the name has only to resolve by the
        // time of the interaction.
        source.AddComponent<Korvel::InteractComponent>()->myTargetNames.push_back("Door");
        auto* door = scene.CreateActor("Door").AddComponent<Korvel::InteracteeComponent>();

        Actor player = Place(scene, "BP_Player", { 0, 91, 0 });
        auto* controller = player.AddComponent<Korvel::CharacterControllerComponent>();
        Korvel::CharacterControllerDesc desc;
        desc.height = 100;
        desc.radius = 40;
        desc.position = { 0, 91, 0 };
        controller->SetDesc(desc);
        scene.Start();

        std::map<std::string, int> heard;
        int interactions = 0;
        // The handler is installed after Start on a fresh lookup of the controller. Each switch
        // entry toggles the door, since it passes the opposite of the door's current state.
        player.GetComponent<Korvel::CharacterControllerComponent>()->SetOnTrigger([&](const Korvel::CollisionTriggerEvent& aEvent) {
            const Actor other = scene.GetActor(aEvent.triggerActorID);
            ++heard[std::string(scene.GetActorName(other.GetID()))];
            if (other.HasComponent<Korvel::InteractComponent>())
            {
                ++interactions;
                other.GetComponent<Korvel::InteractComponent>()->Interact(!door->IsTriggered(), true);
            }
        });
        // Moves in 10-unit steps with a late update after each move, which is when trigger events
        // reach the handler; a distance of 0 makes no moves.
        const auto walk = [&](float aDistance) {
            const float step = aDistance > 0 ? 10.0f : -10.0f;
            for (int i = 0; i < static_cast<int>(std::abs(aDistance) / 10.0f); ++i)
            {
                player.GetComponent<Korvel::CharacterControllerComponent>()->Move({ step, 0, 0 }, 0.01f, 1.0f / 60.0f);
                scene.LateUpdate(1.0f / 60.0f);
            }
        };
        // 150 steps carry the player from x 0 to 1500, through all four volumes at 300, 600, 900
        // and 1200.
        walk(1500);
        EXPECT_EQ(heard, (std::map<std::string, int>{ { "BP_RestartBox", 1 }, { "BP_Health", 1 }, { "BP_DebugCheckpoint", 1 }, { "BP_Switch", 1 } }));
        EXPECT_TRUE(door->IsTriggered());
        // Standing still inside a volume adds nothing.
        walk(-300);
        walk(0);
        for (int i = 0; i < 30; ++i)
        {
            scene.LateUpdate(1.0f / 60.0f);
        }
        EXPECT_EQ(heard["BP_Switch"], 2) << "left, then entered again";
        EXPECT_EQ(interactions, 2);
        EXPECT_FALSE(door->IsTriggered()) << "the second entry switched it back";
        EXPECT_EQ(heard["BP_DebugCheckpoint"], 1);
    }
}
