#pragma once
#include <Korvel/components/HermiteSpline.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/particles/Curve.h>

#include <CommonUtilities/Vector3.h>

namespace Korvel
{
    // Moves a camera actor along a dolly track while it turns towards a point
    // that travels along a look-at track; both are Hermite splines placed by
    // the level ("UBP_CameraTrackComponent_C", property "CameraDollyPath").
    // The dolly is followed by arc length at a speed read from a fixed
    // speed-over-progress curve, the look-at track by parameter. The camera
    // component activates the rail and takes over when it is finished.
    class RailCameraComponent : public Component
    {
    public:
        static constexpr float DefaultStartSpeed = 10.0f;

        // Adds the speed curve's keys.
        void OnCreate() override;
        void Update(float aDeltaTime) override;
        // Replaces both tracks with the level's, then starts from the beginning
        // when both have at least two points.
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        // Rebuilds both arc-length tables and goes back to the start at the
        // start speed. The active and snap flags stay as they are.
        void Rebuild();
        // Distance over the dolly's length; 0 without a track of positive length.
        float GetProgress() const;
        bool IsFinished() const { return GetProgress() >= 1.0f; }
        // Both tracks have the two points the rail needs to move at all.
        bool HasTrack() const;
        // A track whose built dolly has a length: only such a rail can ever finish.
        bool CanRun() const { return HasTrack() && myDollyTrack.GetTotalLength() > 0.0f; }

        // The rail's own on switch, apart from the component's active flag:
        // Update moves the camera only while it is set.
        bool IsRunning() const { return myIsRunning; }
        void SetRunning(bool aRunning) { myIsRunning = aRunning; }

        const HermiteSpline& GetDollyTrack() const { return myDollyTrack; }
        const HermiteSpline& GetLookAtTrack() const { return myLookAtTrack; }
        const Curve<float>& GetSpeedCurve() const { return mySpeedCurve; }
        float GetDistance() const { return myDistance; }
        float GetSpeed() const { return mySpeed; }
        float GetStartSpeed() const { return myStartSpeed; }
        const CommonUtilities::Vector3<float>& GetSmoothedLookAt() const { return mySmoothedLookAt; }

    private:
        HermiteSpline myLookAtTrack;
        HermiteSpline myDollyTrack;
        Curve<float> mySpeedCurve;
        CommonUtilities::Vector3<float> mySmoothedLookAt;
        float myDistance = 0.0f;
        float mySpeed = 0.0f;
        float myStartSpeed = DefaultStartSpeed;
        // The dolly is the current track once a build has run.
        bool myHasCurrentTrack = false;
        bool mySnapLookAt = true;
        bool myIsRunning = false;
    };
}
