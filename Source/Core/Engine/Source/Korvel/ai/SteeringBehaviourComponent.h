#pragma once

#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

namespace Korvel
{
    // Turns the summed force of the actor's steering controllers into
    // character movement: limits and scales the force, integrates a
    // horizontal velocity, moves the character controller (falling at a
    // constant speed while airborne), turns the actor towards its motion and
    // publishes its position to the blackboard ("ActorPos").
    //
    // Tuning, as floats from the actor settings category "AlertedMovement"
    // while the blackboard's "Alerted" is true and "CalmMovement" otherwise:
    // "MaxSteeringForce", "SteeringForceMultiplier", "MaxSpeed", "MaxDecel".
    // They are read at start and at the start of every update, so a change of
    // alert state or a reloaded settings file applies on the next update; a
    // missing value counts as 0 and is reported once.
    class SteeringBehaviourComponent : public Component
    {
    public:
        static constexpr float FallSpeed = 1000.82f;

        void OnCreate() override;
        void OnStart() override;
        void Update(float aDeltaTime) override;
        const char* GetName() const override { return "SteeringBehaviour"; }

        // (velocity, 0).
        CommonUtilities::Vector4<float> GetVelocity() const { return { myVelocity.x, myVelocity.y, myVelocity.z, 0.0f }; }
        float GetMaxSpeed() const { return myMaxSpeed; }
        float GetMaxDeceleration() const { return myMaxDeceleration; }
        // Stops the actor at once: displacement, velocity and force become zero.
        void ResetMovement();

        const CommonUtilities::Vector3<float>& GetDisplacement() const { return myDisplacement; }
        const CommonUtilities::Vector3<float>& GetSteeringForce() const { return mySteeringForce; }
        // The current tuning category.
        const char* GetMovementCategory() const { return myMovementCategory; }
        float GetTurnRate() const { return myTurnRate; }
        void SetVelocity(const CommonUtilities::Vector3<float>& aVelocity) { myVelocity = aVelocity; }

        // The actor's steering component, or null.
        static SteeringBehaviourComponent* Find(const Actor& aActor);

    private:
        // Chooses the category by the blackboard's "Alerted" and reads its values.
        void BindMovementSettings();

        CommonUtilities::Vector3<float> myDisplacement;
        CommonUtilities::Vector3<float> myVelocity;
        CommonUtilities::Vector3<float> mySteeringForce;
        const char* myMovementCategory = nullptr;
        float myTurnRate = 10.0f;
        float myMaxSteeringForce = 0.0f;
        float mySteeringForceMultiplier = 0.0f;
        float myMaxSpeed = 0.0f;
        float myMaxDeceleration = 0.0f;
    };
}
