#pragma once

#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Vector4.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel
{
    // One steering rule of an AI actor: a desired velocity (Calculate) and
    // the force that turns the current velocity towards it (GetSteering).
    // Targets are points with w = 1; velocities and forces have w = 0; y is
    // up and the avoidances work in the x-z plane.
    class Controller
    {
    public:
        enum Type : std::int32_t
        {
            PathFollowing = 0,
            Arrive = 2,
            EdgeAvoid = 3,
            WallAvoid = 4,
        };

        Controller(std::int32_t aType, float aWeight, bool aEnabled, const CommonUtilities::Vector4<float>& aTarget)
            : myTarget(aTarget), myType(aType), myEnabled(aEnabled), myWeight(aWeight) {}
        Controller(const Controller&) = delete;
        Controller& operator=(const Controller&) = delete;
        virtual ~Controller() = default;

        virtual CommonUtilities::Vector4<float> Calculate(const Actor& aActor) = 0;
        virtual CommonUtilities::Vector4<float> GetSteering(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity) = 0;
        virtual void Reset() {}
        virtual void Disable() { myEnabled = false; }
        virtual void Enable() { myEnabled = true; }
        virtual void SetTarget(const CommonUtilities::Vector4<float>& aTarget) { myTarget = aTarget; }
        virtual float GetWeight() const { return myWeight; }

        std::int32_t GetType() const { return myType; }
        bool IsEnabled() const { return myEnabled; }
        const CommonUtilities::Vector4<float>& GetTarget() const { return myTarget; }

    protected:
        CommonUtilities::Vector4<float> myTarget;
        std::int32_t myType;
        bool myEnabled;
        float myWeight;
    };

    // Owns an AI actor's steering controllers and sums their weighted forces;
    // the steering component asks for the sum once per frame.
    class AIControllerComponent : public Component
    {
    public:
        AIControllerComponent() = default;
        AIControllerComponent(AIControllerComponent&&) noexcept = default;
        AIControllerComponent& operator=(AIControllerComponent&&) noexcept = default;
        ~AIControllerComponent() override = default;

        // Every controller arrives where the actor stands.
        void OnStart() override;
        const char* GetName() const override { return "AIController"; }

        // Appends and takes ownership; summing and mode switching follow this order.
        Controller* AddController(std::unique_ptr<Controller> aController);
        // The first controller of the type, or null.
        Controller* GetController(std::int32_t aType) const;
        const std::vector<std::unique_ptr<Controller>>& GetControllers() const { return myControllers; }

        // The sum of weight x steering over the controllers, in order.
        CommonUtilities::Vector4<float> GetSteeringForce(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity);
        void SetTarget(const CommonUtilities::Vector4<float>& aTarget);
        void ResetControllers();
        // Alerted: arrive and both avoidances on, path following off; calm:
        // the reverse.
        void SetAlertedMode(bool aAlerted);

    private:
        std::vector<std::unique_ptr<Controller>> myControllers;
    };
}
