#pragma once
#include <Korvel/components/FloatTween.h>
#include <Korvel/components/Shake.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/rendering/Camera.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <vector>

namespace Korvel
{
    // What the level-start checkpoint keeps of a camera.
    struct CameraSnapshot
    {
        Actor target;
    };

    // The game camera. It owns the projection record the renderer draws with
    // and places its actor every frame, in one of three ways:
    // - follow: trails the target at a boom length, orbits under input, turns
    //   behind a moving target after a pause, drifts around an idle one, pulls
    //   the boom in when geometry blocks the view, and carries shakes;
    // - rail: the actor's RailCameraComponent moves it; the camera copies the
    //   transform, fades the picture near the end and hands over to follow
    //   when the rail is done;
    // - look-at: stays where it is and turns to face the target.
    // Angles are degrees; every smoothing eases by 1 - exp(-rate x dt).
    class CameraComponent : public Component
    {
    public:
        using Vector3f = CommonUtilities::Vector3<float>;

        // The projection: 90 degrees, planes 1 and 50000, 1920 x 1080.
        CameraComponent();

        void Update(float aDeltaTime) override;
        // Registers the save-data entries.
        void OnCreate() override;
        // Snaps the smoothing to a target set before the start.
        void OnStart() override;
        const char* GetName() const override { return "Camera"; }

        void SetTarget(const Actor& aTarget) { myTarget = aTarget; }
        const Actor& GetTarget() const { return myTarget; }
        void SetFollowSpeed(float aRate) { myFollowSpeed = aRate; }
        void SetDistance(float aLength) { myDistance = aLength; }
        void SetTargetOffset(const Vector3f& aOffset) { myTargetOffset = aOffset; }
        void SetRotationOffset(const Vector3f& aDegrees) { myRotationOffset = aDegrees; }
        // The offset eases towards aTarget at aRate and is added to the base FOV.
        void SetFovOffset(float aTarget, float aRate);
        // Returns the new pitch, held within the pitch limits; yaw is never wrapped.
        float AddOrbitInput(float aYawDelta, float aPitchDelta);

        // 0 follows; any other value runs the rail from its start.
        uint8_t GetMode() const { return myMode; }
        void SetMode(uint8_t aMode);
        bool IsLookingAt() const { return myIsLookingAt; }
        void SetLookingAt(bool aLookAt) { myIsLookingAt = aLookAt; }

        // Rotation amplitudes in degrees.
        void AddShake(const ShakeParams& aParams);
        void EvaluateShakes(float aDeltaTime);

        Camera& GetCamera() { return myCamera; }
        const Camera& GetCamera() const { return myCamera; }

        float GetYaw() const { return myYaw; }
        float GetPitch() const { return myPitch; }
        float GetSmoothedYaw() const { return mySmoothedYaw; }
        float GetSmoothedPitch() const { return mySmoothedPitch; }
        float GetBoomLength() const { return myBoomLength; }
        float GetSmoothedHeight() const { return mySmoothedHeight; }
        float GetFovOffset() const { return myFovOffset; }
        const Vector3f& GetSmoothedTargetPosition() const { return mySmoothedTargetPosition; }
        const Vector3f& GetShakePositionOffset() const { return myShakePositionOffset; }
        const Vector3f& GetShakeRotationOffset() const { return myShakeRotationOffset; }
        const std::vector<ShakeInstance>& GetShakes() const { return myShakes; }
        const FloatTween& GetFadeTween() const { return myFadeTween; }
        bool IsFadeActive() const { return myIsFadeActive; }
        bool IsRailEnding() const { return myIsRailEnding; }

        // Tuning the game layer and tests set directly.
        float myMaxLag = 200.0f;
        float myMinPitch = -80.0f;
        float myMaxPitch = 50.0f;
        float myCollisionMinimum = 10.0f;
        float myCollisionMargin = 20.0f;
        float myRotationSmoothingRate = 35.0f;
        float myIdleDelay = 5.0f;
        float myIdleOrbitSpeed = 10.0f;
        float myAutoFollowDelay = 3.5f;
        float myAutoFollowRate = 1.0f;
        float myHeightDeadZoneAbove = 150.0f;
        float myHeightDeadZoneBelow = 0.0f;
        float myBaseFov = 90.0f;

    private:
        void UpdateFollow(float aDeltaTime);
        void UpdateLookAt(float aDeltaTime);
        void UpdateRail();
        void StartRailFade();
        void Place(const CommonUtilities::Matrix4x4<float>& aMatrix);

        Camera myCamera;
        Actor myTarget;
        Vector3f mySmoothedTargetPosition;
        Vector3f myTargetOffset{ 0.0f, 150.0f, 0.0f };
        Vector3f myRotationOffset;
        float myFollowSpeed = 5.0f;
        std::vector<ShakeInstance> myShakes;
        Vector3f myShakePositionOffset;
        Vector3f myShakeRotationOffset;
        float myYaw = 0.0f;
        float myPitch = 20.0f;
        float myDistance = 800.0f;
        uint8_t myMode = 0;
        float mySmoothedYaw = 0.0f;
        float mySmoothedPitch = 0.0f;
        float myBoomLength = 0.0f;
        bool myIsLookingAt = false;
        bool myIsFadeActive = false;
        FloatTween myFadeTween;
        bool myIsRailEnding = false;
        float myIdleStillTime = 0.0f;
        Vector3f myLastTargetPosition;
        float myTimeSinceOrbitInput = 0.0f;
        float mySmoothedHeight = 0.0f;
        float myFovOffset = 0.0f;
        float myFovOffsetTarget = 0.0f;
        float myFovOffsetRate = 10.0f;
    };
}
