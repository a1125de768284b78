// A moving platform's timeline over its legs and waits, its riders'
// displacements, gating with the countdown canvas, camera shakes and sound.
#include "GameplayTestSupport.h"
#include "../../audio/AudioTestAssets.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/audio/AudioEngine.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/PlayerActorQuery.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/ui/TextComponent.h>

#include <CommonUtilities/TransformMath.h>

#include <cmath>

namespace
{
    using namespace KorvelTest;
    using Korvel::Actor;
    using Korvel::MovingPlatformComponent;

    // Exact in binary, so that the legs end on known frames.
    constexpr float theStep = 0.125f;

    // Fixture shared by the platform tests. It owns a layer stack that every Step hands to the
    // platform, and a scene pointer that MakePlatform fills on first use, so later actors in a
    // test land in the same scene.
    class PlatformTest : public GameplayTest
    {
    protected:
        void SetUp() override
        {
            GameplayTest::SetUp();
            // A fresh stack for each test, so layer counts checked after ProcessPending start from
            // zero.
            myStack = std::make_unique<Korvel::LayerStack>();
        }
        void TearDown() override
        {
            // The player query and the main camera are global settings. Both are emptied here so
            // that no later test finds them set to this test's actors.
            Korvel::SetPlayerActorQuery({});
            Korvel::SetMainCameraActor({});
            myStack.reset();
            GameplayTest::TearDown();
        }

        // A platform placed at aStart whose entry carries aProperties.
        Actor MakePlatform(const std::vector<std::pair<std::string, std::string>>& aProperties, const Vec3& aStart = {}, bool aGated = false)
        {
            // The first platform of a test creates the scene. Every later call, and every test
            // that places other actors into myScene, reuses it.
            if (myScene == nullptr)
            {
                myScene = &NewScene();
            }
            Actor actor = Place(*myScene, "Platform", aStart);
            // A gated platform gets its InteracteeComponent before the platform component is added
            // and deserialized.
            if (aGated)
            {
                actor.AddComponent<Korvel::InteracteeComponent>();
            }
            // The property pairs are wrapped into a level entry, which Deserialize reads with an
            // empty second argument.
            const EntryJson entry(PropertiesJson(aProperties));
            actor.AddComponent<MovingPlatformComponent>()->Deserialize(entry.Get(), {});
            return actor;
        }

        // Assumes the actor carries a MovingPlatformComponent; the pointer is dereferenced without
        // a check.
        static MovingPlatformComponent& Platform(const Actor& aActor) { return *aActor.GetComponent<MovingPlatformComponent>(); }

        // One frame: the update, then (after every other update) the post-update.
        void Step(const Actor& aActor, float aDeltaTime = theStep)
        {
            // The stack is passed in so the platform can push its countdown layer into it. The
            // tests count layers only after ProcessPending.
            Platform(aActor).UpdateIn(myStack.get(), aDeltaTime);
        }
        // Always advances a whole theStep, whatever delta the preceding Step used.
        void EndFrame(const Actor& aActor) { Platform(aActor).PostUpdate(theStep); }

        // Registers canvases as a .json asset type and writes an empty Timer_Canvas file, which
        // the countdown tests need before the platform shows its layer. That layer is later
        // checked by the name Timer_Canvas.
        void UseCanvas()
        {
            Korvel::AssetManager::Get()->GetRegistry().RegisterAssetType<Korvel::CanvasAsset>({ ".json" });
            Korvel::AssetManager::Get()->GetRegistry().RegisterFile(myFolder.Write("UI/Timer_Canvas.json", "{\"Elements\":[]}"));
        }

        std::unique_ptr<Korvel::LayerStack> myStack;
        // Set by MakePlatform or by hand. It is nulled when a test drops its scenes, so it never
        // outlives them.
        Korvel::Scene* myScene = nullptr;
    };

    // The start is (10,20,30). Deserialize reads each field from the entry, and the Unknown key
    // must leave all of them untouched.
    TEST_F(PlatformTest, ReadsItsEntryRelativeToWhereTheLevelPlacedIt)
    {
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":1,\"y\":2,\"z\":3}" },
                                           { "TimeWait", "2" },
                                           { "RotateTo", "{\"x\":0,\"y\":0,\"z\":90}" },
                                           { "TimeToPos", "1.5" },
                                           { "ShakeWhenMove", "1" },
                                           { "SoundDistance", "250" },
                                           { "CameraShakeMagnitude", "4" },
                                           { "SoundFirst", "\"event:/Up\"" },
                                           { "SoundSecond", "\"event:/Down\"" },
                                           { "Unknown", "3" } },
                                         { 10, 20, 30 });
        const MovingPlatformComponent& platform = Platform(actor);
        EXPECT_EQ(platform.myStartPosition, Vec3(10, 20, 30));
        // Editor axes are exchanged and added to the start: engine x takes editor y, y takes
        // editor z, and z takes editor x. So {1,2,3} gives (10+2, 20+3, 30+1) = (12,23,31).
        EXPECT_EQ(platform.myEndPosition, Vec3(12, 23, 31));
        EXPECT_FLOAT_EQ(platform.myWaitTime, 2.0f);
        // The wait timer starts full, equal to the wait time.
        EXPECT_FLOAT_EQ(platform.myWaitTimer, 2.0f);
        // The editor's 90 degrees about z becomes pi/2 radians about engine y.
        ExpectNear(platform.myTargetRotation, { 0, 3.14159265f / 2.0f, 0 }, 1e-6f);
        EXPECT_FLOAT_EQ(platform.myTimeToPosition, 1.5f);
        EXPECT_FALSE(platform.myShakeWhenMoving) << "only a JSON true is true";
        EXPECT_FLOAT_EQ(platform.mySoundDistance, 250.0f);
        EXPECT_FLOAT_EQ(platform.myCameraShakeMagnitude, 4.0f);
        // The JSON string values lose their quotes.
        EXPECT_EQ(platform.mySoundFirst, "event:/Up");
        EXPECT_EQ(platform.mySoundSecond, "event:/Down");

        // Without an end point the end is the world origin.
        const Actor bare = MakePlatform({}, { 5, 5, 5 });
        // Not the start (5,5,5) plus zero: an absent end point is not made relative to the start.
        EXPECT_EQ(Platform(bare).myEndPosition, Vec3());
    }

    TEST_F(PlatformTest, LegsAndWaitsFollowTheTimeline)
    {
        // 100 units along x in 2 s (16 frames), pausing 1 s at each end.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "2" }, { "TimeWait", "1" } });
        // Sixty frames cover a whole cycle plus the start of the next leg. The cycle is 16 out, 1
        // still, 8 waiting, 16 back, 1 still and 8 waiting, which is 50 frames.
        std::vector<float> xs;
        for (int frame = 1; frame <= 60; ++frame)
        {
            Step(actor);
            xs.push_back(actor.GetWorldPosition().x);
        }
        const struct
        {
            int frame;
            float x;
        } timeline[] = {
            { 1, 6.25f }, { 8, 50.0f }, { 16, 100.0f }, { 17, 100.0f },
            // Paused at the end: the leg flips on frame 18 and the wait takes it and seven more.
            { 18, 100.0f }, { 25, 100.0f }, { 26, 93.75f }, { 33, 50.0f }, { 41, 0.0f }, { 42, 0.0f }, { 43, 0.0f }, { 50, 0.0f }, { 51, 6.25f },
        };
        for (const auto& point : timeline)
        {
            // xs holds frame 1 at index 0.
            EXPECT_NEAR(xs[point.frame - 1], point.x, 1e-4f) << "frame " << point.frame;
        }
    }

    // Any positive wait pauses: a half-second wait is not skipped because its
    // square is small.
    TEST_F(PlatformTest, AShortWaitStillPauses)
    {
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "2" }, { "TimeWait", "0.5" } });
        int framesAtEnd = 0;
        // Forty frames reach the end only once. The platform is out by frame 16 and stays there
        // through frame 21, since the 0.5 s wait lasts four frames, then it is back at the start
        // by frame 37.
        for (int frame = 0; frame < 40; ++frame)
        {
            Step(actor);
            // Exact comparison works because 100/16 = 6.25 per frame and theStep are exact binary
            // fractions.
            framesAtEnd += actor.GetWorldPosition().x == 100.0f ? 1 : 0;
        }
        EXPECT_EQ(framesAtEnd, 6) << "the arriving frame, its next, and four waiting";

        // Without TimeWait the platform sits at the end only on its arriving frame and the next
        // one, and it never reports waiting.
        const Actor noWait = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "2" } });
        framesAtEnd = 0;
        for (int frame = 0; frame < 40; ++frame)
        {
            Step(noWait);
            framesAtEnd += noWait.GetWorldPosition().x == 100.0f ? 1 : 0;
            EXPECT_FALSE(Platform(noWait).IsWaiting());
        }
        EXPECT_EQ(framesAtEnd, 2);
    }

    TEST_F(PlatformTest, NoTimeJumpsToTheEndAndTheSamePlaceDoesNothing)
    {
        // With no TimeToPos the whole leg is covered in the first step, and the step after still
        // finds the platform there. Start (1,1,1) plus editor (0,100,50) gives (1+100, 1+50, 1+0)
        // = (101,51,1).
        const Actor jumper = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":50}" } }, { 1, 1, 1 });
        Step(jumper);
        EXPECT_EQ(jumper.GetWorldPosition(), Vec3(101, 51, 1));
        Step(jumper);
        EXPECT_EQ(jumper.GetWorldPosition(), Vec3(101, 51, 1));

        // Here the end equals the start, so the leg has no length. Moved by hand to (4,4,4), the
        // platform is left where it was put rather than pulled back to (3,3,3).
        const Actor still = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":0,\"z\":0}" }, { "TimeToPos", "1" } }, { 3, 3, 3 });
        still.GetTransform()->SetLocalPosition({ 4, 4, 4 });
        Step(still);
        EXPECT_EQ(still.GetWorldPosition(), Vec3(4, 4, 4));
    }

    TEST_F(PlatformTest, RidersAreCarriedByTheHorizontalMotionOfTheFrame)
    {
        // Editor (40,100,30) is engine (100,30,40). One frame of a 16-frame leg is (6.25, 1.875,
        // 2.5), and the displacement keeps only x and z.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":40,\"y\":100,\"z\":30}" }, { "TimeToPos", "2" } });
        Platform(actor).OnStart();
        Step(actor);
        ExpectNear(Platform(actor).GetTranslationDisplacement(), { 6.25f, 0.0f, 2.5f }, 1e-4f);
        EXPECT_EQ(Platform(actor).GetRotationDisplacement(), Vec3()) << "no player to carry";
        // PostUpdate zeroes the translation displacement for the next frame.
        EndFrame(actor);
        EXPECT_EQ(Platform(actor).GetTranslationDisplacement(), Vec3());

        // Straight up: nothing to carry sideways.
        const Actor lift = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":0,\"z\":100}" }, { "TimeToPos", "2" } });
        Platform(lift).OnStart();
        Step(lift);
        EXPECT_GT(lift.GetWorldPosition().y, 0.0f);
        EXPECT_EQ(Platform(lift).GetTranslationDisplacement(), Vec3());

        // A second start of the scene does not carry twice.
        Platform(actor).OnStart();
        Step(actor);
        ExpectNear(Platform(actor).GetTranslationDisplacement(), { 6.25f, 0.0f, 2.5f }, 1e-4f);
    }

    TEST_F(PlatformTest, TurningCarriesThePlayerAroundThePlatform)
    {
        // A quarter turn about y in 2 s, the player standing 100 units out along x.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":0,\"z\":1}" }, { "RotateTo", "{\"x\":0,\"y\":0,\"z\":90}" }, { "TimeToPos", "2" } });
        // MakePlatform set myScene, so the player joins the platform's scene.
        const Actor player = Place(*myScene, "BP_Player", { 100, 0, 0 });
        // The query returns the captured player every time it is asked.
        Korvel::SetPlayerActorQuery([player]() { return player; });
        Platform(actor).OnStart();

        const CommonUtilities::Matrix4x4<float> before = actor.GetWorldMatrix();
        Step(actor);
        const CommonUtilities::Matrix4x4<float> after = actor.GetWorldMatrix();
        // Where the player's point on the platform went: through the old frame into the new one.
        auto rotationOnly = [](CommonUtilities::Matrix4x4<float> aMatrix) {
            aMatrix.SetTranslation({});
            return aMatrix;
        };
        // The offset runs from the platform's new position to the player.
        const Vec3 offset = Vec3(100, 0, 0) - after.GetTranslation();
        // The offset is taken back into the old frame by the inverse of the old rotation, then out
        // again through the new rotation. The difference is how far the turn moves the player.
        const Vec3 carried = CommonUtilities::TransformDirection(
            CommonUtilities::TransformDirection(offset, CommonUtilities::Matrix4x4<float>::Transpose(rotationOnly(before))), rotationOnly(after));
        ExpectNear(Platform(actor).GetRotationDisplacement(), carried - offset, 1e-3f);
        // A turn of pi/32 at 100 units moves the player about 9.8 units, well above 1.
        EXPECT_GT(Platform(actor).GetRotationDisplacement().LengthSqr(), 1.0f);
        // A quarter turn in 16 frames: the first is 1/16 of 90 degrees.
        EXPECT_NEAR(std::atan2(-(carried.z), carried.x), 3.14159265f / 32.0f, 1e-3f);
    }

    TEST_F(PlatformTest, ReadingAndSettingRotationsLeavesATiltedPlatformAsPlaced)
    {
        // Several angles lie past pi/2, so ToSetterEuler is exercised beyond the simplest range.
        const Vec3 angles[] = { { 0.3f, -1.1f, 0.7f }, { -0.5f, 2.5f, -2.0f }, { 1.2f, 0.1f, 0.0f }, { 0.0f, 0.0f, 3.0f } };
        for (const Vec3& a : angles)
        {
            const auto rotation = CommonUtilities::Quaternion<float>::FromEulerXYZ(a.x, a.y, a.z);
            const Vec3 read = MovingPlatformComponent::ToSetterEuler(rotation);
            const auto back = CommonUtilities::Quaternion<float>::FromEulerXYZ(read.x, read.y, read.z);
            // A quaternion and its negation are the same rotation, so only the absolute dot
            // product is compared.
            EXPECT_NEAR(std::abs(back.Dot(rotation)), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z;
        }

        // A gated platform waiting at its start keeps the rotation the level gave it.
        myScene = &NewScene();
        Actor actor = Place(*myScene, "Tilted", { 0, 0, 0 });
        const auto placed = CommonUtilities::Quaternion<float>::FromEuler({ 0.4f, 0.9f, -0.3f });
        actor.GetTransform()->SetLocalRotation(placed);
        actor.AddComponent<Korvel::InteracteeComponent>();
        const EntryJson entry(PropertiesJson({ { "EndPoint", "{\"x\":0,\"y\":0,\"z\":100}" }, { "TimeToPos", "2" } }));
        actor.AddComponent<MovingPlatformComponent>()->Deserialize(entry.Get(), {});
        Platform(actor).OnStart();
        // One untriggered step must leave the placed tilt unchanged, up to rounding.
        Step(actor);
        EXPECT_NEAR(std::abs(actor.GetTransform()->GetLocalRotation().Dot(placed)), 1.0f, 1e-5f);
    }

    TEST_F(PlatformTest, AGatedPlatformWaitsForItsTriggerAndAOneTimeOneStaysAtItsEnd)
    {
        // Editor y of 100 is engine x of 100, and the 1 s leg takes eight frames.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "1" }, { "TimeWait", "1" } }, {}, true);
        auto* interactee = actor.GetComponent<Korvel::InteracteeComponent>();
        // With myIsOneTime set, the platform is expected to end at the far point with no wait.
        interactee->myIsOneTime = true;
        Platform(actor).OnStart();
        EXPECT_TRUE(Platform(actor).IsGated());
        // OnStart gives a gated platform a TextComponent named after the actor's ID, reading 1 and
        // placed at x -20000. No canvas is registered in this test.
        const Korvel::TextMesh& text = actor.GetComponent<Korvel::TextComponent>()->GetText();
        EXPECT_EQ(text.GetName(), "moving: " + std::to_string(actor.GetID()));
        EXPECT_EQ(text.GetText(), "1");
        EXPECT_FLOAT_EQ(text.GetPosition().x, -20000.0f);
        EXPECT_FLOAT_EQ(text.GetPosition().y, 650.0f);
        EXPECT_FLOAT_EQ(text.GetSize(), 45.0f);
        EXPECT_EQ(text.GetFontName(), "MagnificentSerif");
        EXPECT_EQ(text.GetColor().x, 0.0f);

        // Pushed away while untriggered, it goes back to its start.
        actor.GetTransform()->SetLocalPosition({ 0, 0, 7 });
        // Ten untriggered steps bring it from (0,0,7) back to its start at the origin.
        for (int frame = 0; frame < 10; ++frame)
        {
            Step(actor);
        }
        EXPECT_EQ(actor.GetWorldPosition(), Vec3());

        // Once triggered, it takes eight frames out and then stays at (100,0,0) for the rest of
        // the forty, never waiting.
        interactee->SetTriggered(true);
        for (int frame = 0; frame < 40; ++frame)
        {
            Step(actor);
            EXPECT_FALSE(Platform(actor).IsWaiting()) << "no pause and no countdown at the end";
        }
        EXPECT_EQ(actor.GetWorldPosition(), Vec3(100, 0, 0));
        EXPECT_FALSE(Platform(actor).IsCountdownShown());
    }

    // A file may ask for a wait no int holds: the countdown shows the
    // largest whole number of seconds instead of converting out of range.
    TEST_F(PlatformTest, AWaitPastWhatAnIntHoldsCountsDownFromTheLargest)
    {
        UseCanvas();
        // TimeToPos 0.001 is shorter than one step, so the first step reaches the end. The wait of
        // 3e9 s is past the 2147483647 that an int holds.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":1,\"y\":0,\"z\":0}" }, { "TimeToPos", "0.001" }, { "TimeWait", "3e9" } }, {}, true);
        Platform(actor).OnStart();
        actor.GetComponent<Korvel::InteracteeComponent>()->SetTriggered(true);
        // Steps until the wait begins, for at most ten frames.
        for (int frame = 0; frame < 10 && !Platform(actor).IsWaiting(); ++frame)
        {
            Step(actor);
        }
        ASSERT_TRUE(Platform(actor).IsWaiting());
        // 2147483520 is the largest float below 2^31. Floats of that size are 128 apart, so it
        // equals 2^31 - 128.
        EXPECT_EQ(actor.GetComponent<Korvel::TextComponent>()->GetText().GetText(), "2147483520");
    }

    TEST_F(PlatformTest, TheCountdownShowsWhileWaitingAndGoesWhenThePlatformReArms)
    {
        UseCanvas();
        // A 1 s leg at 0.125 s a frame takes eight frames, and TimeWait 3 gives a 24-frame wait.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "1" }, { "TimeWait", "3" } }, {}, true);
        Platform(actor).OnStart();
        auto* interactee = actor.GetComponent<Korvel::InteracteeComponent>();
        interactee->SetTriggered(true);
        // Reinteractable, so the trigger is expected to clear once the platform is back at its
        // start.
        interactee->myIsReinteractable = true;

        // 8 frames out, one more at the end, then the wait; its first frame shows 3 s.
        for (int frame = 0; frame < 10; ++frame)
        {
            Step(actor);
        }
        ASSERT_TRUE(Platform(actor).IsWaiting());
        EXPECT_TRUE(Platform(actor).IsCountdownShown());
        const Korvel::TextMesh& text = actor.GetComponent<Korvel::TextComponent>()->GetText();
        EXPECT_EQ(text.GetText(), "3");
        // Each later frame takes 0.125 s off, and the text shows the whole seconds left, rounded
        // down.
        Step(actor);
        EXPECT_EQ(text.GetText(), "2") << "2.875 s left";
        // Centred on the canvas's plate, 0.92 across and 0.045 up, in the
        // canvas texts' layout: the same place on every window.
        EXPECT_FLOAT_EQ(text.GetPosition().x, 0.92f * 1920.0f);
        // (1 - 0.045) * 1080 = 1031.4.
        EXPECT_FLOAT_EQ(text.GetPosition().y, (1.0f - 0.045f) * 1080.0f);
        EXPECT_EQ(text.GetLayoutSize(), (CommonUtilities::Vector2<float>{ 1920.0f, 1080.0f }));
        EXPECT_TRUE(text.IsAnchored());
        EXPECT_EQ(text.GetAnchor(), (CommonUtilities::Vector2<float>{ 0.5f, 0.5f }));
        Korvel::Layer* layer = Platform(actor).GetCountdownLayer();
        ASSERT_NE(layer, nullptr);
        // The layer is counted only after ProcessPending.
        myStack->ProcessPending();
        ASSERT_EQ(myStack->GetLayerCount(), 1u);
        EXPECT_EQ(myStack->GetLayer(0), layer);
        EXPECT_EQ(layer->GetName(), "Timer_Canvas");

        // The last second reads 0.
        for (int frame = 0; frame < 16; ++frame)
        {
            // Sixteen more frames leave 2.875 - 2 = 0.875 s, which shows as 0.
            Step(actor);
        }
        EXPECT_EQ(text.GetText(), "0");

        // Back at the start the trigger is used up and the canvas goes.
        for (int frame = 0; frame < 20 && interactee->IsTriggered(); ++frame)
        {
            // The rest of the wait and the eight-frame trip back fit within twenty frames. The
            // loop stops as soon as the trigger clears.
            Step(actor);
        }
        EXPECT_FALSE(interactee->IsTriggered());
        EXPECT_FALSE(Platform(actor).IsCountdownShown());
        // The text and its position go back to what OnStart set.
        EXPECT_EQ(text.GetText(), "1");
        EXPECT_FLOAT_EQ(text.GetPosition().x, -20000.0f);
        myStack->ProcessPending();
        // The platform popped its own layer.
        EXPECT_EQ(myStack->GetLayerCount(), 0u);
        EXPECT_EQ(Platform(actor).GetCountdownLayer(), nullptr);
    }

    // The countdown's layer may be removed by someone else (Clear Layers, a
    // level change): the platform then pops nothing, least of all a layer
    // that happens to live where the old one did.
    TEST_F(PlatformTest, ALayerClearedByOthersIsNeverPoppedAgain)
    {
        UseCanvas();
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "1" }, { "TimeWait", "3" } }, {}, true);
        Platform(actor).OnStart();
        auto* interactee = actor.GetComponent<Korvel::InteracteeComponent>();
        interactee->SetTriggered(true);
        interactee->myIsReinteractable = true;
        for (int frame = 0; frame < 10; ++frame)
        {
            Step(actor);
        }
        myStack->ProcessPending();
        ASSERT_EQ(myStack->GetLayerCount(), 1u);

        // The stack clears the layer itself, not the platform, which must then report no layer.
        myStack->ClearLayers();
        myStack->ProcessPending();
        EXPECT_EQ(Platform(actor).GetCountdownLayer(), nullptr);
        auto canvas = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("Timer_Canvas");
        // A new layer built from the same canvas, which the platform must leave alone.
        Korvel::UILayer* menu = myStack->PushLayer<Korvel::UILayer>(canvas);
        myStack->ProcessPending();

        // Sixty frames cover the rest of the wait and the trip back.
        for (int frame = 0; frame < 60 && interactee->IsTriggered(); ++frame)
        {
            Step(actor);
        }
        ASSERT_FALSE(interactee->IsTriggered());
        myStack->ProcessPending();
        ASSERT_EQ(myStack->GetLayerCount(), 1u);
        // Only the menu remains, because the platform popped nothing when its wait ended.
        EXPECT_EQ(myStack->GetLayer(0), menu);
    }

    TEST_F(PlatformTest, APlatformThatGoesTakesItsCountdownAlong)
    {
        UseCanvas();
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":100,\"z\":0}" }, { "TimeToPos", "1" }, { "TimeWait", "3" } }, {}, true);
        Platform(actor).OnStart();
        actor.GetComponent<Korvel::InteracteeComponent>()->SetTriggered(true);
        for (int frame = 0; frame < 10; ++frame)
        {
            Step(actor);
        }
        myStack->ProcessPending();
        ASSERT_EQ(myStack->GetLayerCount(), 1u);

        // The level goes with its platform.
        myScenes.clear();
        myScene = nullptr;
        myStack->ProcessPending();
        // Destroying the platform with its scene removes its countdown layer.
        EXPECT_EQ(myStack->GetLayerCount(), 0u);
    }

    TEST_F(PlatformTest, MovingShakesTheMainCameraAndPlaysTheLegsSounds)
    {
        // FMOD's manual output type is selected before the manager initialises.
        FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
        AudioTest::TempFolder audio;
        AudioTest::WriteManagerAssets(audio);
        Korvel::AudioManager& sound = Korvel::AudioManager::Get();
        // The bank folder and the bus and event tables come from the temporary asset folder.
        sound.Init((audio / "Desktop").string(), audio / "JSONS/Buses.json", audio / "JSONS/Events.json");

        // Editor y of 10 is engine x of 10. The 2 s leg stays within the SoundDistance of 20 from
        // the camera at the origin.
        const Actor actor = MakePlatform({ { "EndPoint", "{\"x\":0,\"y\":10,\"z\":0}" },
                                           { "TimeToPos", "2" },
                                           { "ShakeWhenMove", "true" },
                                           { "CameraShakeMagnitude", "2" },
                                           { "SoundDistance", "20" },
                                           { "SoundFirst", "\"event:/Platform\"" },
                                           { "SoundSecond", "\"event:/Platform\"" } });
        const Actor camera = Place(*myScene, "GameCamera", { 0, 0, 0 });
        camera.AddComponent<Korvel::CameraComponent>();
        // Shakes go to the main camera, and the same camera is the audio listener.
        Korvel::SetMainCameraActor(camera);
        sound.SetListener(camera);

        Step(actor);
        const auto& shakes = camera.GetComponent<Korvel::CameraComponent>()->GetShakes();
        ASSERT_EQ(shakes.size(), 1u);
        // Magnitude 2 sets the position amplitude. The rotation amplitude, frequency, fades and a
        // duration of ten steps (1.25 s) come from the platform, not the entry.
        EXPECT_FLOAT_EQ(shakes[0].params.positionAmplitude, 2.0f);
        EXPECT_FLOAT_EQ(shakes[0].params.rotationAmplitude, 0.1f);
        EXPECT_FLOAT_EQ(shakes[0].params.frequency, 2.0f);
        EXPECT_FLOAT_EQ(shakes[0].params.duration, 10.0f * theStep);
        EXPECT_FLOAT_EQ(shakes[0].params.fadeIn, 0.01f);
        EXPECT_FLOAT_EQ(shakes[0].params.fadeOut, 0.01f);
        Step(actor);
        // Every moving step adds another shake.
        EXPECT_EQ(shakes.size(), 2u);

        // The keyed instance of this platform plays while it moves near the listener.
        const Korvel::AudioEventHandle instance = sound.GetKeyedInstance("event:/Platform", static_cast<int>(actor.GetID()));
        EXPECT_TRUE(instance.IsValid());
        EXPECT_TRUE(Korvel::AudioEngine::IsPlaying(instance));
        // The listener is emptied before the scene and its camera are torn down.
        sound.SetListener({});
    }
}
