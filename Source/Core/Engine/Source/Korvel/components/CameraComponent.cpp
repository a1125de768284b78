/*
 * Drives an actor's transform and its render camera each frame. Update advances the screen fade
 * and the FOV offset, then picks one mode: look-at while myIsLookingAt is set, follow for mode 0
 * with a valid target, and the rail otherwise. Follow smooths height, position, yaw, pitch and
 * boom length with Ease, which scales with frame time so results match at any frame rate. Orbit
 * input, auto-follow and idle drift all write the same myYaw and myPitch. OnCreate hooks save and
 * restore of the follow target into the actor's SaveDataComponent, and Place writes one matrix to
 * both the transform and the camera.
 */
#include <Korvel/components/CameraComponent.h>

#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/rendering/Renderer.h>

#include <CommonUtilities/MathConstants.h>
#include <CommonUtilities/Matrix4x4.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;
        using Matrix4x4f = CommonUtilities::Matrix4x4<float>;

        // The degrees-to-radians factor; dividing by it turns atan2's radians into degrees.
        constexpr float theDegrees = CommonUtilities::Pi<float> / 180.0f;
        // Shapes the follow camera's boom is pulled in by.
        constexpr uint32_t theBoomCollisionMask = 17;

        // The fraction of the remaining gap closed in aDeltaTime. Rate 5 at 1/60 s gives 1 -
        // e^-0.0833, about 0.080, and two 1/120 s steps close the same total. A rate of 0 never
        // moves.
        float Ease(float aRate, float aDeltaTime)
        {
            return 1.0f - std::exp(-aRate * aDeltaTime);
        }

        Matrix4x4f RotationX(float aDegrees) { return Matrix4x4f::CreateRotationAroundX(aDegrees * theDegrees); }
        Matrix4x4f RotationY(float aDegrees) { return Matrix4x4f::CreateRotationAroundY(aDegrees * theDegrees); }
        Matrix4x4f RotationZ(float aDegrees) { return Matrix4x4f::CreateRotationAroundZ(aDegrees * theDegrees); }

        // Rows are right, up, forward and then the position with w = 1, so translation lives in
        // row 3.
        Matrix4x4f FromRows(const Vector3f& aRight, const Vector3f& aUp, const Vector3f& aForward, const Vector3f& aPosition)
        {
            Matrix4x4f matrix;
            matrix.SetRow(0, { aRight, 0.0f });
            matrix.SetRow(1, { aUp, 0.0f });
            matrix.SetRow(2, { aForward, 0.0f });
            matrix.SetRow(3, { aPosition, 1.0f });
            return matrix;
        }

        CameraComponent* FindCamera(const Actor& aActor)
        {
            // Looked up through the scene's pool on every call; null when the actor has no scene
            // or no camera.
            return aActor.GetScene() != nullptr ? aActor.GetScene()->GetPool<CameraComponent>().Find(aActor.GetID()) : nullptr;
        }

        SaveDataComponent* FindSaveData(const Actor& aActor)
        {
            return aActor.GetScene() != nullptr ? aActor.GetScene()->GetPool<SaveDataComponent>().Find(aActor.GetID()) : nullptr;
        }
    }

    CameraComponent::CameraComponent()
        : myCamera(90.0f, 1.0f, 50000.0f, 1920, 1080)
    {
    }

    void CameraComponent::OnCreate()
    {
        // The entries find the camera again through the actor: pools move components.
        SaveDataComponent* saveData = GetActor().GetOrAddComponent<SaveDataComponent>();
        // Only the actor handle is captured, not this pointer.
        const Actor owner = GetActor();
        saveData->GetSaveList().Add([owner]() {
            CameraComponent* camera = FindCamera(owner);
            SaveDataComponent* store = FindSaveData(owner);
            if (camera != nullptr && store != nullptr)
            {
                // Only the follow target is saved; yaw, pitch, mode and smoothing state are not.
                store->SetSnapshot(GetComponentTypeID<CameraComponent>(), new CameraSnapshot{ camera->myTarget });
            }
        });
        saveData->GetRestoreList().Add([owner]() {
            CameraComponent* camera = FindCamera(owner);
            SaveDataComponent* store = FindSaveData(owner);
            if (camera == nullptr || store == nullptr)
            {
                return;
            }
            if (const CameraSnapshot* snapshot = store->FindSnapshot<CameraSnapshot>(GetComponentTypeID<CameraComponent>()))
            {
                camera->myTarget = snapshot->target;
                if (camera->myTarget.IsValid())
                {
                    // Snaps the smoothed position onto the restored target so follow does not ease
                    // across from the old spot.
                    camera->mySmoothedTargetPosition = camera->myTarget.GetWorldPosition();
                }
            }
        });
    }

    void CameraComponent::OnStart()
    {
        // Seeds the smoothing so the first follow frame starts on the target instead of swinging
        // in from the origin.
        if (myTarget.IsValid())
        {
            mySmoothedTargetPosition = myTarget.GetWorldPosition();
            mySmoothedHeight = mySmoothedTargetPosition.y;
        }
    }

    // aRate is an Ease rate; Update eases the offset toward aTarget rather than jumping.
    void CameraComponent::SetFovOffset(float aTarget, float aRate)
    {
        myFovOffsetTarget = aTarget;
        myFovOffsetRate = aRate;
    }

    float CameraComponent::AddOrbitInput(float aYawDelta, float aPitchDelta)
    {
        // The 0.001 threshold keeps tiny input noise from resetting the idle and auto-follow
        // timers.
        if (std::abs(aYawDelta) > 0.001f || std::abs(aPitchDelta) > 0.001f)
        {
            myIdleStillTime = 0.0f;
            myTimeSinceOrbitInput = 0.0f;
        }
        myYaw += aYawDelta;
        // Yaw is left unbounded and wrapped later with fmod; pitch is clamped, and the clamped
        // pitch is returned.
        myPitch = std::clamp(myPitch + aPitchDelta, myMinPitch, myMaxPitch);
        return myPitch;
    }

    void CameraComponent::SetMode(uint8_t aMode)
    {
        myMode = aMode;
        const Actor& owner = GetActor();
        if (owner.GetScene() != nullptr && owner.HasComponent<RailCameraComponent>())
        {
            RailCameraComponent* rail = owner.GetComponent<RailCameraComponent>();
            // Any non-zero mode runs the rail, and the rail is rebuilt on every mode change.
            rail->SetRunning(aMode != 0);
            rail->Rebuild();
        }
    }

    void CameraComponent::AddShake(const ShakeParams& aParams)
    {
        myShakes.push_back(MakeShakeInstance(aParams));
    }

    void CameraComponent::EvaluateShakes(float aDeltaTime)
    {
        Korvel::EvaluateShakes(myShakes, aDeltaTime, myShakePositionOffset, myShakeRotationOffset);
    }

    void CameraComponent::Update(float aDeltaTime)
    {
        if (myIsFadeActive)
        {
            myFadeTween.Update(aDeltaTime);
            // Kept up after the tween ends, so the renderer holds its final value.
            if (Renderer* renderer = Renderer::Get())
            {
                renderer->SetFadeValue(myFadeTween.value);
            }
            if (myFadeTween.IsDone())
            {
                myIsRailEnding = false;
            }
        }

        // Runs while the offset is more than 0.01 from its target, or above 0.01 at all. An offset
        // resting at 0 with a target of 0 skips SetFov.
        if (std::abs(myFovOffset - myFovOffsetTarget) > 0.01f || myFovOffset > 0.01f)
        {
            myFovOffset += (myFovOffsetTarget - myFovOffset) * Ease(myFovOffsetRate, aDeltaTime);
            myCamera.SetFov(myBaseFov + myFovOffset);
        }

        // Look-at overrides the mode; without a valid target, mode 0 falls through to the rail
        // update.
        if (myIsLookingAt)
        {
            UpdateLookAt(aDeltaTime);
        }
        else if (myMode == 0 && myTarget.IsValid())
        {
            UpdateFollow(aDeltaTime);
        }
        else
        {
            UpdateRail();
        }
    }

    void CameraComponent::UpdateFollow(float aDeltaTime)
    {
        const Vector3f target = myTarget.GetWorldPosition();

        // The followed height never lies above the target and trails a rising
        // one by at most the dead zone above.
        float height = mySmoothedHeight;
        // With a dead zone above of 1, a smoothed height of 0 and a target at 3, height jumps to
        // 2, and the ease below then pulls it toward 3.
        if (target.y > height + myHeightDeadZoneAbove)
        {
            height = target.y - myHeightDeadZoneAbove;
        }
        else if (height - myHeightDeadZoneBelow > target.y)
        {
            height = target.y + myHeightDeadZoneBelow;
        }
        height += (target.y - height) * Ease(2.5f, aDeltaTime);
        mySmoothedHeight = height;

        const Vector3f goal(target.x, height, target.z);
        // Eases the horizontal position at myFollowSpeed, using the dead-zoned height as its y.
        mySmoothedTargetPosition += (goal - mySmoothedTargetPosition) * Ease(myFollowSpeed, aDeltaTime);

        // Turn behind a moving target after a pause in orbit input; drift
        // around a target that stands still.
        const float moveX = target.x - myLastTargetPosition.x;
        const float moveZ = target.z - myLastTargetPosition.z;
        myTimeSinceOrbitInput += aDeltaTime;
        // Only horizontal movement counts. The test is on squared distance per frame, so motion
        // under about 0.032 units counts as standing still.
        if (moveX * moveX + moveZ * moveZ > 0.001f)
        {
            myIdleStillTime = 0.0f;
            if (myTimeSinceOrbitInput >= myAutoFollowDelay)
            {
                // atan2(x, z) gives 0 degrees for motion along +z and 90 for +x. With yaw 350 and
                // heading 10, delta is -340, which wraps to +20. fmod keeps a negative yaw
                // negative, and the loops fold that back too.
                const float heading = std::atan2(moveX, moveZ) / theDegrees;
                float delta = heading - std::fmod(myYaw, 360.0f);
                while (delta > 180.0f)
                {
                    delta -= 360.0f;
                }
                while (delta < -180.0f)
                {
                    delta += 360.0f;
                }
                const float k = Ease(myAutoFollowRate, aDeltaTime);
                myYaw += k * delta;
                // Pitch moves toward 15 degrees at half the yaw's easing.
                myPitch += (15.0f - myPitch) * k * 0.5f;
            }
        }
        else
        {
            myIdleStillTime += aDeltaTime;
            if (myIdleStillTime >= myIdleDelay)
            {
                // Drift grows from 0 to full over two seconds after the idle delay, so it never
                // starts abruptly.
                const float ramp = std::clamp((myIdleStillTime - myIdleDelay) * 0.5f, 0.0f, 1.0f);
                myYaw += ramp * myIdleOrbitSpeed * aDeltaTime;
                myPitch += Ease(1.0f, aDeltaTime) * ramp * (15.0f - myPitch);
            }
        }
        myLastTargetPosition = target;

        const Vector3f lag = mySmoothedTargetPosition - target;
        const float lagLength = lag.Length();
        // Keeps the smoothed point within myMaxLag of the target: with a max lag of 2 and a lag of
        // 5, the lag is scaled to 2 along the same direction.
        if (lagLength > myMaxLag)
        {
            mySmoothedTargetPosition = target + lag * (myMaxLag / lagLength);
        }

        const Vector3f focus = mySmoothedTargetPosition + myTargetOffset;

        const float rotationEase = Ease(myRotationSmoothingRate, aDeltaTime);
        mySmoothedYaw += (myYaw - mySmoothedYaw) * rotationEase;
        mySmoothedPitch += (myPitch - mySmoothedPitch) * rotationEase;

        const Matrix4x4f orbit = RotationX(mySmoothedPitch) * RotationY(mySmoothedYaw);
        const Matrix4x4f offset = RotationZ(myRotationOffset.z) * RotationX(myRotationOffset.x) * RotationY(myRotationOffset.y);
        // The boom extends from the focus along -forward of the smoothed orbit.
        const Vector3f forward = orbit.GetForward();

        float wanted = myDistance;
        RaycastHit hit;
        const PhysicsScene* physics = GetActor().GetScene() != nullptr ? GetActor().GetScene()->GetPhysicsScene() : nullptr;
        // Casts back from the focus for the full distance against the boom mask. A hit at 3 with a
        // margin of 0.5 gives 2.5, never less than myCollisionMinimum.
        if (PhysicsScene::Raycast(physics, focus, -forward, myDistance, hit, theBoomCollisionMask))
        {
            wanted = std::max(hit.distance - myCollisionMargin, myCollisionMinimum);
        }
        // In at once, out slowly.
        if (myBoomLength > wanted)
        {
            myBoomLength = wanted;
        }
        else
        {
            myBoomLength += (wanted - myBoomLength) * Ease(5.0f, aDeltaTime);
        }

        EvaluateShakes(aDeltaTime);
        const Matrix4x4f shake = RotationZ(myShakeRotationOffset.z) * RotationY(myShakeRotationOffset.y) * RotationX(myShakeRotationOffset.x);

        // Row 3 is overwritten after the rotations are combined, so shake and offset turn the view
        // without moving the boom's end; the shake's position offset is added there instead.
        Matrix4x4f matrix = shake * offset * orbit;
        matrix.SetRow(3, { focus - forward * myBoomLength + myShakePositionOffset, 1.0f });
        Place(matrix);
    }

    void CameraComponent::UpdateLookAt(float aDeltaTime)
    {
        const Vector3f origin = GetActor().GetWorldPosition();
        Vector3f forward = GetActor().GetLocalMatrix().GetForward();
        // Without a target to face the camera keeps its direction.
        if (myTarget.IsValid())
        {
            const Vector3f direction = (myTarget.GetWorldPosition() - origin).GetNormalized();
            // Eases the facing toward the target at rate 5 instead of snapping.
            forward += (direction - forward) * Ease(5.0f, aDeltaTime);
        }
        forward = forward.GetNormalized();
        // Right is built from forward with y dropped, so the camera never rolls. Forward (0,0,1)
        // gives right (1,0,0) and up (0,1,0).
        const Vector3f right = Vector3f(forward.z, 0.0f, -forward.x).GetNormalized();
        const Vector3f up = forward.Cross(right);
        Place(FromRows(right, up, forward, origin));
    }

    void CameraComponent::UpdateRail()
    {
        // In rail mode the camera copies the actor's own matrix.
        myCamera.SetTransform(GetActor().GetLocalMatrix());
        const Actor& owner = GetActor();
        RailCameraComponent* rail = owner.HasComponent<RailCameraComponent>() ? owner.GetComponent<RailCameraComponent>() : nullptr;
        if (rail != nullptr)
        {
            const float progress = rail->GetProgress();
            // myIsRailEnding tracks being past 0.98, so the fade starts only on the frame progress
            // first crosses it.
            if (progress > 0.98f && !myIsRailEnding)
            {
                myIsRailEnding = true;
                StartRailFade();
            }
            else
            {
                myIsRailEnding = progress > 0.98f;
            }
        }
        // A rail that has run, and one that never can (no rail, no track to
        // run on, or a dolly of no length), hands back to follow mode: the
        // player waits for the rail and must not be held for ever.
        if (rail == nullptr || !rail->CanRun() || rail->IsFinished())
        {
            // Sets the mode directly rather than through SetMode, so the rail is stopped and
            // rebuilt here.
            myMode = 0;
            if (rail != nullptr)
            {
                rail->SetRunning(false);
                rail->Rebuild();
            }
        }
    }

    void CameraComponent::StartRailFade()
    {
        // Out and back in over one second, each half eased.
        myIsFadeActive = true;
        // Replacing the whole tween resets every field not set below, so a fade started mid-fade
        // begins again at 1.
        myFadeTween = FloatTween{};
        myFadeTween.from = 1.0f;
        myFadeTween.to = 0.0f;
        myFadeTween.value = 1.0f;
        myFadeTween.duration = 0.5f;
        myFadeTween.loops = 1;
        myFadeTween.pingPong = true;
        myFadeTween.forward = true;
    }

    void CameraComponent::Place(const Matrix4x4f& aMatrix)
    {
        // Both are written so the actor's transform and the render camera agree on the same
        // matrix.
        GetActor().GetTransform()->SetLocalMatrix(aMatrix);
        myCamera.SetTransform(aMatrix);
    }
}
