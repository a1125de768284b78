// The follow camera's responses to input and time, its boom against walls in
// a small physics scene, look-at and rail modes with the fade and hand-over,
// and the fade tween.
#include "GameplayTestSupport.h"

#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/FloatTween.h>
#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/physics/PhysicsTypes.h>
#include <Korvel/physics/RigidBodyComponent.h>
#include <Korvel/rendering/Renderer.h>

#include <algorithm>
#include <cmath>

namespace
{
    using namespace KorvelTest;
    using Korvel::Actor;
    using Korvel::CameraComponent;

    // A fixed 60 Hz step, so each smoothing factor below is 1 − exp(−rate × theFrame) for one
    // frame.
    constexpr float theFrame = 1.0f / 60.0f;
    // Multiplies degrees into radians.
    constexpr float theDegrees = 3.14159265f / 180.0f;

    class CameraTest : public GameplayTest
    {
    protected:
        // Target and camera both start at the origin; Start runs after the camera has its target,
        // and aWithPhysics gives the scene the physics that the boom's wall probe needs.
        void Build(bool aWithPhysics = false)
        {
            myScene = &NewScene(aWithPhysics);
            myTarget = Place(*myScene, "BP_Player", { 0, 0, 0 });
            myCameraActor = Place(*myScene, "GameCamera", { 0, 0, 0 });
            myCameraActor.AddComponent<CameraComponent>()->SetTarget(myTarget);
            myScene->Start();
        }

        // Valid only after Build has added the component.
        CameraComponent& Camera() { return *myCameraActor.GetComponent<CameraComponent>(); }

        // Updates the camera alone, so the target moves only through MoveTarget and each frame
        // sees exactly what the test set.
        void Run(int aFrames, float aDeltaTime = theFrame)
        {
            for (int i = 0; i < aFrames; ++i)
            {
                Camera().Update(aDeltaTime);
            }
        }

        void MoveTarget(const Vec3& aPosition) { myTarget.GetTransform()->SetLocalPosition(aPosition); }

        // A box flagged for scene queries, which the camera's boom probe can hit.
        Actor Wall(const Vec3& aPosition, const Vec3& aHalfExtents)
        {
            Actor wall = Place(*myScene, "Wall", aPosition);
            auto* body = wall.AddComponent<Korvel::RigidBodyComponent>();
            body->SetCollisionFilter({ 1, 0xFFFFFFFFu, Korvel::CollisionShapeFlag::SceneQuery, 0 });
            body->AddCollider({ Korvel::ColliderShapeType::Box, Korvel::BoxCollider{ aHalfExtents } }, {});
            return wall;
        }

        Korvel::Scene* myScene = nullptr;
        Actor myTarget;
        Actor myCameraActor;
    };

    TEST_F(CameraTest, OrbitInputClampsPitchAndNeverWrapsYaw)
    {
        Build();
        // AddOrbitInput returns the new pitch: 0 + 500 is held at the upper limit of 50, and 50 −
        // 1000 at the lower limit of −80.
        EXPECT_FLOAT_EQ(Camera().AddOrbitInput(0.0f, 500.0f), 50.0f);
        EXPECT_FLOAT_EQ(Camera().AddOrbitInput(0.0f, -1000.0f), -80.0f);
        Camera().AddOrbitInput(1000.0f, 0.0f);
        Camera().AddOrbitInput(100.0f, 0.0f);
        // Yaw only accumulates, 1000 + 100 = 1100, and is never reduced into 0..360.
        EXPECT_FLOAT_EQ(Camera().GetYaw(), 1100.0f);
    }

    TEST_F(CameraTest, FollowedHeightTrailsARisingTargetAndDropsWithAFallingOne)
    {
        Build();
        EXPECT_FLOAT_EQ(Camera().GetSmoothedHeight(), 0.0f);
        // Height eases at rate 2.5: k = 1 − exp(−2.5/60) ≈ 0.041 per frame.
        const float k = 1.0f - std::exp(-2.5f * theFrame);

        MoveTarget({ 0, 100, 0 });
        Run(1);
        // 100 × k ≈ 4.1.
        EXPECT_NEAR(Camera().GetSmoothedHeight(), 100.0f * k, 1e-3f) << "a jump within the dead zone lags";

        MoveTarget({ 0, 400, 0 });
        const float before = Camera().GetSmoothedHeight();
        // Guarantees the smoothed height starts below the floor, so the floor is what the next
        // step checks.
        ASSERT_LT(before, 250.0f);
        Run(1);
        // The smoothed height is first raised to 400 − 150 = 250 and then eased from there: 250 +
        // 150k ≈ 256.1.
        EXPECT_NEAR(Camera().GetSmoothedHeight(), 250.0f + 150.0f * k, 1e-3f) << "never more than 150 below";

        MoveTarget({ 0, -50, 0 });
        Run(1);
        // A target below the smoothed height pulls it straight down to −50 with no easing.
        EXPECT_NEAR(Camera().GetSmoothedHeight(), -50.0f, 1e-3f) << "never above the target";
    }

    TEST_F(CameraTest, TheSmoothedTargetNeverLagsMoreThanTheLimit)
    {
        Build();
        MoveTarget({ 1000, 0, 0 });
        Run(1);
        const Vec3 lag = Camera().GetSmoothedTargetPosition() - Vec3(1000, 0, 0);
        // A jump of 1000 leaves the smoothed position exactly 200 behind after one frame; two
        // seconds later it is within 1.
        EXPECT_NEAR(lag.Length(), 200.0f, 1e-2f);
        Run(120);
        EXPECT_LT((Camera().GetSmoothedTargetPosition() - Vec3(1000, 0, 0)).Length(), 1.0f);
    }

    TEST_F(CameraTest, AutoFollowTurnsBehindAMovingTargetAfterItsDelayTheShortWay)
    {
        Build();
        Camera().AddOrbitInput(700.0f, 0.0f);
        // The target runs along +x: heading 90 degrees, which from 700 (340) is 110 degrees on.
        float x = 0.0f;
        // 209 frames are about 3.48 s, just under the 3.5 s delay.
        for (int frame = 0; frame < 209; ++frame)
        {
            x += 5.0f;
            MoveTarget({ x, 0, 0 });
            Run(1);
        }
        EXPECT_FLOAT_EQ(Camera().GetYaw(), 700.0f) << "nothing before 3.5 s";
        for (int frame = 0; frame < 600; ++frame)
        {
            x += 5.0f;
            MoveTarget({ x, 0, 0 });
            Run(1);
        }
        // Turning the short way approaches 810 from below; turning back the long way toward 450
        // would fail both bounds.
        EXPECT_GT(Camera().GetYaw(), 800.0f);
        EXPECT_LT(Camera().GetYaw(), 810.0f);
        // Auto-follow also eases the pitch towards 15 degrees.
        EXPECT_NEAR(Camera().GetPitch(), 15.0f, 1.5f);
    }

    TEST_F(CameraTest, AStillTargetStartsAnIdleOrbitThatInputStops)
    {
        Build();
        // 300 frames are 5 s with no input and no movement.
        Run(300);
        EXPECT_NEAR(Camera().GetYaw(), 0.0f, 1e-4f) << "five seconds still and nothing yet";
        Run(60);
        float yaw = Camera().GetYaw();
        Run(1);
        // After five idle seconds the orbit speed ramps up to 10 degrees a second over two more,
        // so one second in it is about 5.
        EXPECT_NEAR((Camera().GetYaw() - yaw) / theFrame, 5.0f, 0.2f) << "half speed one second in";
        Run(59);
        yaw = Camera().GetYaw();
        Run(1);
        EXPECT_NEAR((Camera().GetYaw() - yaw) / theFrame, 10.0f, 1e-3f) << "full speed after two seconds";

        // A real input stops the orbit: on the next frame the yaw stays where the input put it.
        Camera().AddOrbitInput(0.01f, 0.0f);
        yaw = Camera().GetYaw();
        Run(1);
        EXPECT_FLOAT_EQ(Camera().GetYaw(), yaw);
        // Input too small to count does not reset the idle time.
        Run(400);
        // 400 frames (about 6.7 s) is past the five-second idle start, so the orbit is turning
        // again when this input arrives.
        Camera().AddOrbitInput(0.0005f, 0.0f);
        yaw = Camera().GetYaw();
        Run(1);
        EXPECT_GT(Camera().GetYaw(), yaw);
    }

    TEST_F(CameraTest, AWallPullsTheBoomInAtOnceAndItGrowsBackSlowly)
    {
        Build(true);
        Run(300);
        // With no walls the boom settles at its full 800.
        EXPECT_NEAR(Camera().GetBoomLength(), 800.0f, 0.5f);

        // Behind the camera along -forward = (0, sin 20, -cos 20) from the look-at point (0, 150, 0).
        const Actor wall = Wall({ 0, 0, -300 }, { 1000, 1000, 10 });
        Run(1);
        // The wall's near face is at z = −290 and the probe from the look-at point moves −cos 20
        // in z per unit, so it hits after 290 / cos 20 ≈ 308.6, and the boom stops 20 short at
        // about 288.6 within a single frame.
        const float hit = 290.0f / std::cos(20.0f * theDegrees);
        EXPECT_NEAR(Camera().GetBoomLength(), hit - 20.0f, 0.5f);
        // The camera stands on the boom behind the look-at point.
        const auto& matrix = Camera().GetCamera().GetTransform();
        const Vec3 focus = Camera().GetSmoothedTargetPosition() + Vec3(0, 150, 0);
        // The camera stands at focus − forward × boom, where focus is the smoothed target raised
        // by 150.
        ExpectNear(matrix.GetTranslation(), focus - matrix.GetForward() * Camera().GetBoomLength(), 1e-2f);
        // The actor is moved to the camera's position as well.
        ExpectNear(myCameraActor.GetWorldPosition(), matrix.GetTranslation(), 1e-3f);

        myScene->DestroyActor(wall);
        // Flushes the destroyed wall before the next frame's probe.
        myScene->ProcessPendingDestroy();
        const float pulled = Camera().GetBoomLength();
        Run(1);
        // With the wall gone the boom grows back at rate 5: 1 − exp(−5/60) ≈ 0.08, so from about
        // 288.6 it gains roughly 41 in one frame.
        EXPECT_NEAR(Camera().GetBoomLength(), pulled + (800.0f - pulled) * (1.0f - std::exp(-5.0f * theFrame)), 1e-2f);

        // Never shorter than the minimum.
        Wall({ 0, 0, -15 }, { 1000, 1000, 5 });
        Run(1);
        // A face only 10 away leaves 10/cos 20 − 20 below zero, which is held at the minimum of
        // 10.
        EXPECT_FLOAT_EQ(Camera().GetBoomLength(), 10.0f);
    }

    TEST_F(CameraTest, LookAtModeStaysAndTurnsTowardsTheTarget)
    {
        Build();
        myCameraActor.GetTransform()->SetLocalPosition({ 0, 0, 0 });
        MoveTarget({ 100, 0, 0 });
        Camera().SetLookingAt(true);
        Run(1);
        const float k = 1.0f - std::exp(-5.0f * theFrame);
        // Forward is blended in a straight line from +z toward the target direction +x by k = 1 −
        // exp(−5/60) ≈ 0.08 and then normalised, giving about (0.087, 0, 0.996).
        const Vec3 eased = (Vec3(0, 0, 1) + (Vec3(1, 0, 0) - Vec3(0, 0, 1)) * k).GetNormalized();
        const auto& matrix = Camera().GetCamera().GetTransform();
        ExpectNear(matrix.GetForward(), eased, 1e-5f);
        // Right stays level, (z, 0, −x) of the forward, so the view has no roll.
        ExpectNear(matrix.GetRight(), Vec3(eased.z, 0, -eased.x).GetNormalized(), 1e-5f);
        Run(300);
        ExpectNear(myCameraActor.GetLocalMatrix().GetForward(), { 1, 0, 0 }, 1e-4f);
        // 300 frames later the camera faces +x and has not moved.
        ExpectNear(myCameraActor.GetWorldPosition(), { 0, 0, 0 }, 1e-5f);
    }

    TEST_F(CameraTest, TheFovOffsetEasesAndTheShakesWaitForFollowMode)
    {
        Build();
        const Korvel::Camera& projection = Camera().GetCamera();
        // The default projection is 90 degrees wide with near 1, far 50000 and 1920 × 1080.
        EXPECT_FLOAT_EQ(projection.GetHorizontalFov(), 90.0f);
        EXPECT_FLOAT_EQ(projection.GetNear(), 1.0f);
        EXPECT_FLOAT_EQ(projection.GetFar(), 50000.0f);
        EXPECT_EQ(projection.GetWidth(), 1920u);
        EXPECT_EQ(projection.GetHeight(), 1080u);
        Camera().SetFovOffset(30.0f, 10.0f);
        Run(1);
        // Eases towards 30 at rate 10: 30 × (1 − exp(−1/6)) ≈ 4.6 after one frame.
        const float offset = 30.0f * (1.0f - std::exp(-10.0f * theFrame));
        EXPECT_NEAR(Camera().GetFovOffset(), offset, 1e-4f);
        // The eased angle reaches the projection the renderer draws with.
        EXPECT_NEAR(projection.GetHorizontalFov(), 90.0f + offset, 1e-4f);
        const Korvel::Camera wide(90.0f + Camera().GetFovOffset(), 1.0f, 50000.0f, 1920, 1080);
        // The matrix matches one built fresh from the eased angle, so the change reaches the
        // projection itself.
        EXPECT_EQ(projection.GetProjection(), wide.GetProjection());

        Camera().SetLookingAt(true);
        Camera().AddShake({ 10, 1, 1, 1, 0, 0 });
        Run(10);
        ASSERT_EQ(Camera().GetShakes().size(), 1u);
        // In look-at mode a queued shake waits: ten frames leave its elapsed time at 0.
        EXPECT_FLOAT_EQ(Camera().GetShakes()[0].elapsed, 0.0f);
        Camera().SetLookingAt(false);
        Run(1);
        // Back in follow mode it advances by one frame and offsets the camera.
        EXPECT_FLOAT_EQ(Camera().GetShakes()[0].elapsed, theFrame);
        EXPECT_GT(Camera().GetShakePositionOffset().LengthSqr(), 0.0f);
    }

    TEST(FloatTweenTest, PingPongFadeGoesOutAndBackInOverTwoDurations)
    {
        Korvel::FloatTween tween;
        tween.from = 1.0f;
        tween.to = 0.0f;
        tween.value = 1.0f;
        tween.duration = 0.5f;
        tween.loops = 1;
        tween.pingPong = true;
        // One loop with ping-pong goes from 1 to 0 over 0.5 s and back over another 0.5 s: at 0.25
        // s the eased 0.5 gives 0.5, at 0.5 s it is 0, at 0.625 s the return is a quarter done so
        // the value is EaseInOutExpo(0.25) = 2^−5/2 ≈ 0.016 (written as 1 − EaseInOutExpo(0.75)),
        // and at 1.0 s it is back at 1 and done; later updates change nothing.
        const struct
        {
            float step;
            float value;
            bool done;
        } steps[] = {
            { 0.25f, 0.5f, false }, { 0.25f, 0.0f, false }, { 0.125f, 1.0f - Korvel::FloatTween::EaseInOutExpo(0.75f), false },
            { 0.375f, 1.0f, true }, { 0.5f, 1.0f, true },
        };
        for (const auto& step : steps)
        {
            tween.Update(step.step);
            EXPECT_NEAR(tween.value, step.value, 1e-5f);
            EXPECT_EQ(tween.IsDone(), step.done);
        }
        // Checks both halves of the curve, which is symmetric about 0.5.
        EXPECT_FLOAT_EQ(Korvel::FloatTween::EaseInOutExpo(0.25f), std::pow(2.0f, -5.0f) / 2.0f);
        EXPECT_FLOAT_EQ(Korvel::FloatTween::EaseInOutExpo(0.75f), 1.0f - std::pow(2.0f, -5.0f) / 2.0f);
    }

    TEST(FloatTweenTest, LoopsWrapWithoutPingPongAndZeroDurationsJump)
    {
        Korvel::FloatTween tween;
        tween.to = 10.0f;
        tween.duration = 1.0f;
        tween.loops = 1;
        // 1.25 s against a 1 s duration spends the one loop and keeps the 0.25 s overflow.
        tween.Update(1.25f);
        EXPECT_NEAR(tween.elapsed, 0.25f, 1e-6f);
        EXPECT_EQ(tween.loops, 0);
        tween.Update(2.0f);
        // With no loops left, elapsed is held at the duration and the value at the target.
        EXPECT_FLOAT_EQ(tween.elapsed, 1.0f);
        EXPECT_FLOAT_EQ(tween.value, 10.0f);
        EXPECT_TRUE(tween.IsDone());

        Korvel::FloatTween jump;
        jump.to = 3.0f;
        jump.loops = -1;
        jump.Update(0.1f);
        // A zero duration lands on the target in one update, here with loops at −1.
        EXPECT_FLOAT_EQ(jump.value, 3.0f);
    }

    class RailCameraTest : public CameraTest
    {
    protected:
        // A camera actor placed by the level's camera track: a straight dolly of aLength.
        Korvel::RailCameraComponent& AddRail(float aLength)
        {
            auto* rail = myCameraActor.AddComponent<Korvel::RailCameraComponent>();
            const std::string point = "\"arriveTangent\":{\"x\":0,\"y\":0,\"z\":0},\"leaveTangent\":{\"x\":0,\"y\":0,\"z\":0}";
            // A two-point dolly from the origin up the y axis by aLength and a two-point look-at
            // track 500 along x, every tangent zero, at speedKorvel 300.
            const EntryJson entry(PropertiesJson({ { "CameraDollyPath",
                                                     "{\"speedKorvel\":300,\"dollyTrackSplinePoints\":[{\"pointPosition\":{\"x\":0,\"y\":0,\"z\":0}," + point +
                                                         "},{\"pointPosition\":{\"x\":0,\"y\":" + std::to_string(aLength) + ",\"z\":0}," + point +
                                                         "}],\"cameraLookAtSplinePoints\":[{\"pointPosition\":{\"x\":500,\"y\":0,\"z\":0}," + point +
                                                         "},{\"pointPosition\":{\"x\":500,\"y\":100,\"z\":0}," + point + "}]}" } }));
            rail->Deserialize(entry.Get(), {});
            return *rail;
        }
    };

    TEST_F(RailCameraTest, ARunFadesNearTheEndThenHandsOverToFollowMode)
    {
        // The renderer (without a device) takes the fade value; it starts at 1.
        Korvel::Renderer::Create();
        // Destroys the renderer however the test leaves, including through a failed ASSERT.
        struct DestroyRenderer
        {
            ~DestroyRenderer() { Korvel::Renderer::Destroy(); }
        } destroyRenderer;
        const Korvel::GameBufferData& game = Korvel::Renderer::Get()->GetGameBufferData();
        ASSERT_FLOAT_EQ(game.myFadeValue, 1.0f);
        float darkest = 1.0f;
        Build();
        Korvel::RailCameraComponent& rail = AddRail(600.0f);
        // Mode 1 puts the camera on the rail, which starts it running; mode 0 is following.
        Camera().SetMode(1);
        EXPECT_TRUE(rail.IsRunning());

        int frames = 0;
        bool faded = false;
        // The 2000-frame cap turns a rail that never finishes into a failed ASSERT rather than a
        // hung test.
        while (Camera().GetMode() != 0 && frames < 2000)
        {
            // The rail moves first, so that frame's camera update sees the rail's placement.
            rail.Update(theFrame);
            Camera().Update(theFrame);
            ++frames;
            // The camera shows what the rail placed.
            if (Camera().GetMode() != 0)
            {
                EXPECT_EQ(Camera().GetCamera().GetTransform(), myCameraActor.GetLocalMatrix());
            }
            faded = faded || Camera().IsFadeActive();
            // The renderer's fade value tracks the fade tween while a fade runs and is 1
            // otherwise.
            EXPECT_FLOAT_EQ(game.myFadeValue, Camera().IsFadeActive() ? Camera().GetFadeTween().value : 1.0f);
            darkest = std::min(darkest, game.myFadeValue);
        }
        ASSERT_EQ(Camera().GetMode(), 0);
        EXPECT_TRUE(faded);
        // The hand-over leaves the rail's end marked until the fade finishes.
        EXPECT_TRUE(Camera().IsRailEnding());
        EXPECT_FALSE(rail.IsRunning());
        EXPECT_FLOAT_EQ(rail.GetDistance(), 0.0f) << "rebuilt for the next run";

        // The fade plays out over one second and clears the rail's end.
        for (int frame = 0; frame < 70; ++frame)
        {
            Run(1);
            darkest = std::min(darkest, game.myFadeValue);
        }
        EXPECT_TRUE(Camera().GetFadeTween().IsDone());
        EXPECT_FLOAT_EQ(Camera().GetFadeTween().value, 1.0f);
        EXPECT_LT(darkest, 0.01f) << "the picture went black on the way";
        EXPECT_FLOAT_EQ(game.myFadeValue, 1.0f) << "and came back";
        EXPECT_FALSE(Camera().IsRailEnding());

        // Following again: the camera trails the target.
        MoveTarget({ 0, 0, 500 });
        // 600 frames are 10 s of following.
        Run(600);
        EXPECT_LT((Camera().GetSmoothedTargetPosition() - Vec3(0, 0, 500)).Length(), 1.0f);
    }

    // A camera put on its rail must come back even when there is no rail to
    // run: otherwise the player, who waits for the rail, is frozen.
    TEST_F(RailCameraTest, WithoutARailOrATrackTheCameraHandsBackAtOnce)
    {
        Build();
        // With no rail component, mode 1 falls back to 0 after a single frame.
        Camera().SetMode(1);
        Run(1);
        EXPECT_EQ(Camera().GetMode(), 0) << "no rail component";

        auto* rail = myCameraActor.AddComponent<Korvel::RailCameraComponent>();
        // An empty entry gives a rail with no track, which still reports running once the mode is
        // set.
        const EntryJson entry("{}");
        rail->Deserialize(entry.Get(), {});
        Camera().SetMode(1);
        EXPECT_TRUE(rail->IsRunning());
        rail->Update(theFrame);
        Run(1);
        EXPECT_EQ(Camera().GetMode(), 0) << "a rail without a track";
        EXPECT_FALSE(rail->IsRunning());
        // No fade starts on an immediate hand-back.
        EXPECT_FALSE(Camera().IsFadeActive());
    }

    TEST_F(RailCameraTest, ADollyOfNoLengthHandsBackAtOnce)
    {
        Build();
        // A dolly of zero length still counts as a track.
        Korvel::RailCameraComponent& rail = AddRail(0.0f);
        ASSERT_TRUE(rail.HasTrack());
        Camera().SetMode(1);
        rail.Update(theFrame);
        // Progress stays at 0 because there is no distance to cover.
        EXPECT_FLOAT_EQ(rail.GetProgress(), 0.0f);
        Run(1);
        EXPECT_EQ(Camera().GetMode(), 0);
        EXPECT_FALSE(rail.IsRunning());
        EXPECT_FALSE(Camera().IsFadeActive());
    }

    TEST_F(RailCameraTest, AnInvalidTargetKeepsTheCameraOnItsRail)
    {
        // Builds the scene by hand so the camera has no target; the rail is added after Start, and
        // no mode change ever sets it running.
        myScene = &NewScene();
        myCameraActor = Place(*myScene, "GameCamera", { 0, 0, 0 });
        myCameraActor.AddComponent<CameraComponent>();
        myScene->Start();
        Korvel::RailCameraComponent& rail = AddRail(600.0f);
        myCameraActor.GetTransform()->SetLocalPosition({ 7, 8, 9 });
        Run(1);
        // Without a target the camera takes the actor's own transform, here moved to (7,8,9), and
        // stays in mode 0 with the rail idle.
        EXPECT_EQ(Camera().GetCamera().GetTransform(), myCameraActor.GetLocalMatrix());
        EXPECT_FALSE(rail.IsRunning());
        EXPECT_EQ(Camera().GetMode(), 0);
    }
}
