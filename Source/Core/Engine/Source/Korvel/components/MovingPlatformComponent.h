#pragma once
#include <Korvel/components/CountdownLayer.h>
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Quaternion.h>
#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <string>

namespace Korvel
{
    class Layer;
    class LayerStack;

    // "BP_TEMPMove_C": moves its actor between where the level placed it and
    // an end point, optionally turning between its placed rotation and a
    // target rotation, pausing at each end. While moving it can shake the main
    // camera and play a keyed sound at its position. With an interactee on the
    // actor it is gated: it stays at its start until triggered, shows a
    // countdown canvas while it waits at either end and re-arms back at the
    // start. Every frame it reports how far it carried its riders.
    // Positions in world units, angles in radians, times in seconds.
    class MovingPlatformComponent : public Component
    {
    public:
        using Vector3f = CommonUtilities::Vector3<float>;
        using Matrix4x4f = CommonUtilities::Matrix4x4<float>;


        // With the application's layer stack for the countdown canvas.
        void Update(float aDeltaTime) override;
        // The same step with the countdown's layers on aStack (null: none).
        void UpdateIn(LayerStack* aStack, float aDeltaTime);
        // The displacements end with the frame.
        void PostUpdate(float aDeltaTime) override;
        void OnStart() override;
        void Deserialize(const JsonValue& aEntry, const Matrix4x4f& aTransform) override;

        // This frame's motion of the platform (horizontal) and of the player
        // caused by its rotation, for the player to add to its own.
        const Vector3f& GetTranslationDisplacement() const { return myTranslationDisplacement; }
        const Vector3f& GetRotationDisplacement() const { return myRotationDisplacement; }

        bool IsGated() const { return myIsGated; }
        bool IsWaiting() const { return myIsWaiting; }
        bool IsMovingForward() const { return myIsMovingForward; }
        bool IsCountdownShown() const { return myIsCountdownShown; }
        // The countdown's layer while it exists (pushed, or queued for pushing).
        Layer* GetCountdownLayer() const;

        Vector3f myEndPosition;
        Vector3f myStartPosition;
        Vector3f myStartRotation;
        Vector3f myTargetRotation;
        float myElapsed = 0.0f;
        float myWaitTimer = 0.0f;
        float myTimeToPosition = 0.0f;
        float myWaitTime = 0.0f;
        float myCameraShakeMagnitude = 0.0f;
        float mySoundDistance = 0.0f;
        bool myShakeWhenMoving = false;
        bool myIsOneTime = false;
        std::string mySoundFirst;
        std::string mySoundSecond;

        // Rotations as this component reads and writes them: the Euler
        // angles the transform's rotation setters take, so that reading a
        // rotation and setting it back changes nothing.
        static Vector3f ToSetterEuler(const CommonUtilities::Quaternion<float>& aRotation);

    private:
        void OnTransformChanged(const Matrix4x4f& aWorld);
        void UpdateCountdown(LayerStack* aStack);
        void PlaceAt(const Vector3f& aPosition, const Vector3f& aRotation);

        Matrix4x4f myLastWorldMatrix;
        Vector3f myRotationDisplacement;
        Vector3f myTranslationDisplacement;
        // Pops the countdown when the platform re-arms or goes.
        CountdownLayerHandle myCountdown;
        uint32_t myCallbackID = 0;
        bool myIsMovingForward = true;
        bool myIsWaiting = false;
        bool myIsGated = false;
        bool myIsCountdownShown = false;
    };
}
