#include <Korvel/ai/SteeringBehaviourComponent.h>

#include <Korvel/ai/AIControllerComponent.h>
#include <Korvel/ai/AISettings.h>
#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/CharacterControllerComponent.h>

#include <cmath>

namespace Korvel
{
    SteeringBehaviourComponent* SteeringBehaviourComponent::Find(const Actor& aActor)
    {
        return ComponentRef<SteeringBehaviourComponent>(aActor).Get();
    }

    void SteeringBehaviourComponent::OnCreate()
    {
        myDisplacement = {};
        myVelocity = {};
        mySteeringForce = {};
        myMovementCategory = nullptr;
        myTurnRate = 10.0f;
    }

    void SteeringBehaviourComponent::OnStart()
    {
        const Actor& actor = GetActor();
        if (AIBlackboard* blackboard = ComponentRef<AIBlackboard>(actor).Get(); blackboard != nullptr && actor.HasComponent<TransformComponent>())
        {
            blackboard->Set("ActorPos", actor.GetWorldPosition());
        }
        myMovementCategory = "CalmMovement";
        myMaxSteeringForce = GetRequiredActorSetting(actor, myMovementCategory, "MaxSteeringForce", 0.0f);
        mySteeringForceMultiplier = GetRequiredActorSetting(actor, myMovementCategory, "SteeringForceMultiplier", 0.0f);
        myMaxSpeed = GetRequiredActorSetting(actor, myMovementCategory, "MaxSpeed", 0.0f);
        myMaxDeceleration = GetRequiredActorSetting(actor, myMovementCategory, "MaxDecel", 0.0f);
    }

    void SteeringBehaviourComponent::BindMovementSettings()
    {
        const Actor& actor = GetActor();
        bool alerted = false;
        if (const AIBlackboard* blackboard = ComponentRef<AIBlackboard>(actor).Get())
        {
            blackboard->GetValue("Alerted", alerted);
        }
        myMovementCategory = alerted ? "AlertedMovement" : "CalmMovement";
        myMaxSteeringForce = GetRequiredActorSetting(actor, myMovementCategory, "MaxSteeringForce", 0.0f);
        mySteeringForceMultiplier = GetRequiredActorSetting(actor, myMovementCategory, "SteeringForceMultiplier", 0.0f);
        myMaxSpeed = GetRequiredActorSetting(actor, myMovementCategory, "MaxSpeed", 0.0f);
        myMaxDeceleration = GetRequiredActorSetting(actor, myMovementCategory, "MaxDecel", 0.0f);
    }

    void SteeringBehaviourComponent::ResetMovement()
    {
        myDisplacement = {};
        myVelocity = {};
        mySteeringForce = {};
    }

    void SteeringBehaviourComponent::Update(float aDeltaTime)
    {
        const Actor actor = GetActor();
        BindMovementSettings();

        CommonUtilities::Vector4<float> force;
        if (AIControllerComponent* controllers = ComponentRef<AIControllerComponent>(actor).Get())
        {
            force = controllers->GetSteeringForce(actor, GetVelocity());
        }
        CharacterControllerComponent* character = ComponentRef<CharacterControllerComponent>(actor).Get();
        const bool grounded = character == nullptr || character->IsGrounded();

        float fx = force.x;
        float fz = force.z;
        const float forceSqr = fx * fx + fz * fz;
        if (forceSqr > myMaxSteeringForce * myMaxSteeringForce)
        {
            const float scale = myMaxSteeringForce / std::sqrt(forceSqr);
            fx *= scale;
            fz *= scale;
        }
        fx *= mySteeringForceMultiplier;
        fz *= mySteeringForceMultiplier;
        mySteeringForce = { fx, 0.0f, fz };

        myVelocity.x += aDeltaTime * fx;
        myVelocity.z += aDeltaTime * fz;
        const float speedSqr = myVelocity.x * myVelocity.x + myVelocity.z * myVelocity.z;
        if (speedSqr > myMaxSpeed * myMaxSpeed)
        {
            const float scale = myMaxSpeed / std::sqrt(speedSqr);
            myVelocity.x *= scale;
            myVelocity.z *= scale;
        }
        if (myVelocity.LengthSqr() < 0.1f)
        {
            myVelocity = {};
        }

        myDisplacement = myVelocity * aDeltaTime;
        myDisplacement.y += (grounded ? 0.0f : -FallSpeed) * aDeltaTime;
        const CommonUtilities::Vector3<float> displacement = myDisplacement;
        if (displacement.LengthSqr() < 0.0001f || character == nullptr || !actor.HasComponent<TransformComponent>())
        {
            return;
        }
        const float turnRate = myTurnRate;
        // The move runs hit handlers, which may add components and move pools:
        // nothing of this component is touched after it.
        character->Move(displacement, 0.01f, aDeltaTime);

        TransformComponent* transform = actor.GetTransform();
        if (displacement.LengthSqr() > 0.01f)
        {
            const CommonUtilities::Vector3<float> forward = transform->GetForward();
            const float t = aDeltaTime * turnRate;
            const CommonUtilities::Vector3<float> direction = forward + (displacement - forward) * t;
            transform->SetWorldRotationEuler({ 0.0f, std::atan2(direction.x, direction.z), 0.0f });
        }
        if (AIBlackboard* blackboard = ComponentRef<AIBlackboard>(actor).Get())
        {
            blackboard->Set("ActorPos", transform->GetWorldPosition());
        }
    }
}
