/*
 * Manages an AI actor's list of steering controllers. Controllers are appended and owned, and
 * every list-wide call (targeting, resetting, summing) walks them in insertion order. The mode
 * switch finds them by type. OnStart aims every controller at the actor's current position, but
 * only when the actor has a transform.
 */
#include <Korvel/ai/AIControllerComponent.h>

#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

namespace Korvel
{
    void AIControllerComponent::OnStart()
    {
        const Actor& actor = GetActor();
        if (!actor.HasComponent<TransformComponent>())
        {
            return;
        }
        const CommonUtilities::Vector3<float> position = actor.GetWorldPosition();
        SetTarget({ position.x, position.y, position.z, 1.0f });
    }

    Controller* AIControllerComponent::AddController(std::unique_ptr<Controller> aController)
    {
        // A null controller is rejected and null is returned, so the list never holds an empty
        // pointer and the loops below can call through every entry.
        if (!aController)
        {
            return nullptr;
        }
        myControllers.push_back(std::move(aController));
        return myControllers.back().get();
    }

    Controller* AIControllerComponent::GetController(std::int32_t aType) const
    {
        for (const std::unique_ptr<Controller>& controller : myControllers)
        {
            if (controller->GetType() == aType)
            {
                return controller.get();
            }
        }
        return nullptr;
    }

    CommonUtilities::Vector4<float> AIControllerComponent::GetSteeringForce(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity)
    {
        CommonUtilities::Vector4<float> sum;
        for (const std::unique_ptr<Controller>& controller : myControllers)
        {
            // The enabled flag is not checked here, so whether a disabled controller adds anything
            // depends on its own GetSteering. Example: weights 2 and 0.5 with steerings (1,0,0,0)
            // and (0,0,4,0) sum to (2,0,2,0).
            sum += controller->GetSteering(aActor, aVelocity) * controller->GetWeight();
        }
        return sum;
    }

    void AIControllerComponent::SetTarget(const CommonUtilities::Vector4<float>& aTarget)
    {
        for (const std::unique_ptr<Controller>& controller : myControllers)
        {
            controller->SetTarget(aTarget);
        }
    }

    void AIControllerComponent::ResetControllers()
    {
        for (const std::unique_ptr<Controller>& controller : myControllers)
        {
            controller->Reset();
        }
    }

    void AIControllerComponent::SetAlertedMode(bool aAlerted)
    {
        // Only the first controller of each type is switched, and a type the actor lacks is
        // skipped, so an actor can have any subset of the four.
        const auto set = [this](std::int32_t aType, bool aOn) {
            if (Controller* controller = GetController(aType))
            {
                aOn ? controller->Enable() : controller->Disable();
            }
        };
        set(Controller::Arrive, aAlerted);
        set(Controller::WallAvoid, aAlerted);
        set(Controller::EdgeAvoid, aAlerted);
        set(Controller::PathFollowing, !aAlerted);
    }
}
