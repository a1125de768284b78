/*
 * Implements the enemy tree's nodes, each working on the actor it is ticked with. The gates read
 * bools or sighting timestamps from the actor's blackboard. The leaves read and write blackboard
 * keys such as "MoveTarget" and "Alerted". They steer by setting the AI controller's target, and
 * they read elapsed time from GetBehaviourTreeDeltaTime, which the tree component sets before each
 * tick. BT_FindPathPoint writes the "MoveTarget" that a following BT_MoveToNode reads. The
 * templates are instantiated here only for bool, to match the header's extern declarations.
 */
#include <Korvel/ai/BehaviourTreeNodes.h>

#include <Korvel/ai/AIControllerComponent.h>
#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/ai/AISettings.h>
#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/PhysicsScene.h>

#include <CommonUtilities/MathConstants.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;

        AIBlackboard* FindBlackboard(const Actor& aActor)
        {
            return ComponentRef<AIBlackboard>(aActor).Get();
        }

        // A stored bool compared as its byte; false when absent.
        bool HoldsBool(const Actor& aActor, const std::string& aKey, bool aExpected)
        {
            const AIBlackboard* blackboard = FindBlackboard(aActor);
            std::uint8_t byte = 0;
            // Only byte 1 matches true and only 0 matches false. A missing blackboard or key
            // matches neither.
            return blackboard != nullptr && blackboard->GetValue(aKey, byte) && byte == static_cast<std::uint8_t>(aExpected ? 1 : 0);
        }

        bool HasTransform(const Actor& aActor)
        {
            // The scene check comes first, so HasComponent is asked only of an actor in a scene.
            return aActor.GetScene() != nullptr && aActor.HasComponent<TransformComponent>();
        }

        // Points every steering controller at the actor's own position: it stops there.
        void TargetOwnPosition(const Actor& aActor)
        {
            AIControllerComponent* controllers = ComponentRef<AIControllerComponent>(aActor).Get();
            if (controllers != nullptr && HasTransform(aActor))
            {
                const Vector3f position = aActor.GetWorldPosition();
                // The target is a point (w = 1) at the actor's current position.
                controllers->SetTarget({ position.x, position.y, position.z, 1.0f });
            }
        }

        void SetAvoidancesEnabled(const Actor& aActor, bool aEnabled)
        {
            AIControllerComponent* controllers = ComponentRef<AIControllerComponent>(aActor).Get();
            if (controllers == nullptr)
            {
                return;
            }
            // Only edge and wall avoidance are toggled; arrive and path following stay as they
            // are.
            for (const std::int32_t type : { static_cast<std::int32_t>(Controller::EdgeAvoid), static_cast<std::int32_t>(Controller::WallAvoid) })
            {
                if (Controller* controller = controllers->GetController(type))
                {
                    aEnabled ? controller->Enable() : controller->Disable();
                }
            }
        }
    }

    BT_Status BT_BlackBoardBool::Condition(const Actor& aActor)
    {
        return HoldsBool(aActor, myKey, myExpected) ? BT_Status::Success : BT_Status::Failure;
    }

    BT_Status BT_Decorator_StartIfBlackboardBool::Condition(const Actor& aActor)
    {
        return HoldsBool(aActor, myKey, myExpected) ? BT_Status::Success : BT_Status::Failure;
    }

    BT_Status BT_AbortIfBlackBoardValueIsExpected::Condition(const Actor& aActor)
    {
        // The test is inverted here: holding the expected bool fails, and anything else, including
        // an absent key, succeeds.
        return HoldsBool(aActor, myKey, myExpected) ? BT_Status::Failure : BT_Status::Success;
    }

    BT_Status BT_PlayerSeenForTime::Condition(const Actor& aActor)
    {
        const AIBlackboard* blackboard = FindBlackboard(aActor);
        // Losing "PlayerLOS" aborts a running child and marks it stopped, so a later success
        // starts it afresh.
        if (blackboard == nullptr || !blackboard->Has("PlayerLOS"))
        {
            if (myChild)
            {
                myChild->Abort(aActor);
                myChildRunning = false;
            }
            return BT_Status::Failure;
        }
        std::int64_t first = 0;
        std::int64_t last = 0;
        // Missing timestamps fail without aborting the child, unlike the case above.
        if (!blackboard->GetValue("PlayerSeenFirstTimeSeen", first) || !blackboard->GetValue("PlayerSeenLastTimeStamp", last))
        {
            return BT_Status::Failure;
        }
        // For example, first 1000 and last 3500 give 2500 ms, which passes a 2-second gate. A gap
        // of exactly 2000 ms fails because the test is strict.
        const std::uint64_t seen = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
        return static_cast<float>(seen) > myRequiredMilliseconds ? BT_Status::Success : BT_Status::Failure;
    }

    template <typename T>
    BT_Status BT_SetBlackBoardValue<T>::Update(const Actor& aActor)
    {
        if (AIBlackboard* blackboard = FindBlackboard(aActor))
        {
            blackboard->Set(myKey, myValue);
        }
        // Succeeds even when there is no blackboard to write to.
        return BT_Status::Success;
    }

    template <typename T>
    void BT_SetAnimationSMParameter<T>::OnEnter(const Actor& aActor)
    {
        if (StateMachineComponent* stateMachine = ComponentRef<StateMachineComponent>(aActor).Get())
        {
            // Only the bool instantiation compiles, because parameters are set through
            // SetBoolParameter.
            static_assert(std::is_same_v<T, bool>, "state-machine parameters are set as bools");
            SetBoolParameter(stateMachine->GetParameters(), myName, myValue);
        }
    }

    template class BT_SetBlackBoardValue<bool>;
    template class BT_SetAnimationSMParameter<bool>;

    void BT_WaitNode::OnEnter(const Actor& aActor)
    {
        myElapsedTime = 0.0f;
        myStatus = BT_Status::Running;
        SetAvoidancesEnabled(aActor, false);
    }

    BT_Status BT_WaitNode::Update(const Actor& /*aActor*/)
    {
        // Elapsed time grows by each frame's delta. For example, a 2-second wait with 0.5-second
        // frames succeeds on the fourth update.
        myElapsedTime += GetBehaviourTreeDeltaTime();
        return myElapsedTime >= myWaitTime ? BT_Status::Success : BT_Status::Running;
    }

    void BT_WaitNode::OnExit(const Actor& aActor)
    {
        SetAvoidancesEnabled(aActor, true);
        // Avoidance comes back on, and the node returns to Fresh, so the next entry waits the full
        // time again.
        Reset();
    }

    void BT_WaitNode::Reset()
    {
        myElapsedTime = 0.0f;
        myStatus = BT_Status::Fresh;
    }

    BT_Status BT_SetRotation::Update(const Actor& aActor)
    {
        const AIBlackboard* blackboard = FindBlackboard(aActor);
        Vector3f target;
        // A missing blackboard, key or transform counts as done, with no turn.
        if (blackboard == nullptr || !blackboard->GetValue(myKey, target) || !HasTransform(aActor))
        {
            return BT_Status::Success;
        }
        const Vector3f difference = target - aActor.GetWorldPosition();
        const float lengthSqr = difference.LengthSqr();
        float a = 0.0f;
        float b = 0.0f;
        // Only the x and z of the normalized direction feed the yaw. For (1,0,1), a = b ≈ 0.707,
        // giving atan2 = π/4. A target at the actor leaves both at 0 and yaw 0.
        if (lengthSqr > CommonUtilities::SmallLengthSqr)
        {
            const float length = std::sqrt(lengthSqr);
            a = difference.x / length;
            b = difference.z / length;
        }
        aActor.SetWorldRotationEuler({ 0.0f, std::atan2(a, b), 0.0f });
        return BT_Status::Success;
    }

    void BT_MoveToNode::OnEnter(const Actor& aActor)
    {
        // Cleared first, so a missing key leaves no target and Update fails.
        myHasTarget = false;
        AIBlackboard* blackboard = FindBlackboard(aActor);
        if (blackboard == nullptr || !blackboard->GetValue(myKey, myTarget))
        {
            return;
        }
        myHasTarget = true;
        AIControllerComponent* controllers = ComponentRef<AIControllerComponent>(aActor).Get();
        bool alerted = false;
        // With "Alerted" absent, neither alert mode nor a path request happens. When it is false,
        // a path is requested; when true, alert mode is switched on.
        if (blackboard->GetValue("Alerted", alerted))
        {
            if (controllers != nullptr)
            {
                controllers->SetAlertedMode(alerted);
            }
            if (!alerted)
            {
                if (PathFindingComponent* pathFinding = ComponentRef<PathFindingComponent>(aActor).Get())
                {
                    pathFinding->RequestPath(myTarget);
                }
            }
        }
        // With a target, every entry sets the controllers' target and resets them.
        if ((controllers = ComponentRef<AIControllerComponent>(aActor).Get()) != nullptr)
        {
            controllers->SetTarget({ myTarget.x, myTarget.y, myTarget.z, 1.0f });
            controllers->ResetControllers();
        }
    }

    BT_Status BT_MoveToNode::Update(const Actor& aActor)
    {
        // HasTransform also guarantees the scene that the raycast below dereferences.
        if (!myHasTarget || !HasTransform(aActor))
        {
            return BT_Status::Failure;
        }
        AIBlackboard* blackboard = FindBlackboard(aActor);
        Vector3f value;
        // NaN never equals itself, so a NaN counts as a change.
        if (blackboard != nullptr && blackboard->GetValue(myKey, value) && !(value.x == myTarget.x && value.y == myTarget.y && value.z == myTarget.z))
        {
            myTarget = value;
            RaycastHit hit;
            const Scene* scene = aActor.GetScene();
            // A changed target with no hit straight down within 300 units clears "Alerted", stops
            // the actor in place and fails.
            if (!PhysicsScene::Raycast(scene->GetPhysicsScene(), myTarget, { 0.0f, -1.0f, 0.0f }, 300.0f, hit, 0x21))
            {
                blackboard->Set("Alerted", false);
                TargetOwnPosition(aActor);
                return BT_Status::Failure;
            }
            if (AIControllerComponent* controllers = ComponentRef<AIControllerComponent>(aActor).Get())
            {
                controllers->SetTarget({ myTarget.x, myTarget.y, myTarget.z, 1.0f });
            }
        }

        const Vector3f position = aActor.GetWorldPosition();
        const float dx = myTarget.x - position.x;
        const float dz = myTarget.z - position.z;
        const float distanceSqr = dx * dx + dz * dz;
        // Progress means the horizontal squared distance fell by more than 15 since the last
        // update. For example, 400 to 380 counts, but 400 to 390 adds stuck time. The stored value
        // is not reset in OnEnter.
        if (distanceSqr < myLastDistanceSqr - 15.0f)
        {
            myStuckTime = 0.0f;
        }
        else
        {
            myStuckTime += GetBehaviourTreeDeltaTime();
        }
        myLastDistanceSqr = distanceSqr;
        // More than one second of accumulated stuck time stops the actor where it stands and
        // fails.
        if (myStuckTime > 1.0f)
        {
            TargetOwnPosition(aActor);
            myStuckTime = 0.0f;
            return BT_Status::Failure;
        }

        SteeringBehaviourComponent* steering = SteeringBehaviourComponent::Find(aActor);
        const CommonUtilities::Vector4<float> velocity = steering != nullptr ? steering->GetVelocity() : CommonUtilities::Vector4<float>();
        // 625 is 25 squared and 225 is 15 squared, both measured on x and z only. Without steering
        // the velocity is zero, so only the distance decides.
        if (distanceSqr <= 625.0f && velocity.x * velocity.x + velocity.z * velocity.z < 225.0f)
        {
            TargetOwnPosition(aActor);
            if (steering != nullptr)
            {
                steering->ResetMovement();
            }
            return BT_Status::Success;
        }
        return BT_Status::Running;
    }

    void BT_MoveToNode::OnExit(const Actor& /*aActor*/)
    {
        // Only the stuck timer is cleared; the target and last distance remain.
        myStuckTime = 0.0f;
    }

    void BT_MoveToNode::Abort(const Actor& aActor)
    {
        OnExit(aActor);
        TargetOwnPosition(aActor);
        if (SteeringBehaviourComponent* steering = SteeringBehaviourComponent::Find(aActor))
        {
            steering->ResetMovement();
        }
        // Marked Fresh so the next tick enters the node again.
        myStatus = BT_Status::Fresh;
    }

    void BT_FindPathPoint::SetPatrolPoints(const std::vector<Vector3f>& aPoints, const Actor& aActor)
    {
        myPatrolPoints = aPoints;
        // The current index survives a new list while it is still in range; otherwise it restarts
        // at 0.
        if (myCurrentIndex < 0 || static_cast<std::size_t>(myCurrentIndex) >= myPatrolPoints.size())
        {
            myCurrentIndex = 0;
        }
        // With a single point, "MoveTarget" is first written only by Update, once the actor is
        // within 25 units of that point.
        if (myPatrolPoints.size() >= 2)
        {
            if (AIBlackboard* blackboard = FindBlackboard(aActor))
            {
                blackboard->Set("MoveTarget", myPatrolPoints[static_cast<std::size_t>(myCurrentIndex)]);
            }
        }
    }

    BT_Status BT_FindPathPoint::Update(const Actor& aActor)
    {
        // Without patrol points there is nothing to pick; the move that
        // follows fails on its absent key.
        if (myPatrolPoints.empty() || !HasTransform(aActor))
        {
            return BT_Status::Success;
        }
        const Vector3f point = myPatrolPoints[static_cast<std::size_t>(myCurrentIndex)];
        const Vector3f position = aActor.GetWorldPosition();
        const float dx = point.x - position.x;
        const float dz = point.z - position.z;
        if (dx * dx + dz * dz < 625.0f)
        {
            // Advances with wraparound. For example, with 3 points, index 2 goes to 0.
            myCurrentIndex = (myCurrentIndex + 1) % static_cast<std::int32_t>(myPatrolPoints.size());
            if (AIBlackboard* blackboard = FindBlackboard(aActor))
            {
                blackboard->Set("MoveTarget", myPatrolPoints[static_cast<std::size_t>(myCurrentIndex)]);
            }
        }
        return BT_Status::Success;
    }

    BT_Status BT_DealDamageToActor::Update(const Actor& aActor)
    {
        const AIBlackboard* blackboard = FindBlackboard(aActor);
        Actor target;
        // Fails when the key holds no actor, or the actor has no scene or is invalid.
        if (blackboard == nullptr || !blackboard->GetValue(myKey, target) || target.GetScene() == nullptr || !target.IsValid())
        {
            return BT_Status::Failure;
        }
        const PlayerDamageHandler dealDamage = GetPlayerDamageHandler();
        int damage = 0;
        // Also fails without a damage handler hook, a "Combat"/"Damage" setting, or transforms on
        // both actors.
        if (dealDamage == nullptr || !TryGetActorSetting(aActor, "Combat", "Damage", damage) || !HasTransform(target) || !HasTransform(aActor))
        {
            return BT_Status::Failure;
        }
        const Vector3f direction = (target.GetWorldPosition() - aActor.GetWorldPosition()).GetNormalized();
        // The result is whatever the handler reports.
        return dealDamage(target, damage, direction) ? BT_Status::Success : BT_Status::Failure;
    }
}
