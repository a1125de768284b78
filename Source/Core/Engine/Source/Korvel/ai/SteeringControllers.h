#pragma once

#include <Korvel/ai/AIControllerComponent.h>

namespace Korvel
{
    // Straight to the target, slowing inside the "Movement"/"SlowDownRadius"
    // (default 100) and stopping within 25 units. Its force subtracts one and
    // a half times the velocity.
    class ArriveController : public Controller
    {
    public:
        ArriveController() : Controller(Arrive, 1.0f, true, { 0.0f, 0.0f, 0.0f, 1.0f }) {}
        CommonUtilities::Vector4<float> Calculate(const Actor& aActor) override;
        CommonUtilities::Vector4<float> GetSteering(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity) override;
    };

    // Keeps floor under the actor: three rays straight down, 150 units ahead
    // and 100 to either side of that, steer away from the missing floor.
    // Starts enabled, as the alerted mode and the end of a wait leave it.
    class EdgeAvoidController : public Controller
    {
    public:
        EdgeAvoidController() : Controller(EdgeAvoid, 4.0f, true, {}) {}
        CommonUtilities::Vector4<float> Calculate(const Actor& aActor) override;
        CommonUtilities::Vector4<float> GetSteering(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity) override;
    };

    // Keeps away from walls with five feelers fanned around the heading.
    // Contributes whether enabled or not; the flag starts set.
    class WallAvoidController : public Controller
    {
    public:
        WallAvoidController() : Controller(WallAvoid, 0.5f, true, {}) {}
        CommonUtilities::Vector4<float> Calculate(const Actor& aActor) override;
        CommonUtilities::Vector4<float> GetSteering(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity) override;
    };

    // Seeks each point of the path-finding component's path in turn and
    // arrives at the last.
    class PathFollowingController : public Controller
    {
    public:
        PathFollowingController() : Controller(PathFollowing, 1.0f, true, {}) {}
        CommonUtilities::Vector4<float> Calculate(const Actor& aActor) override;
        CommonUtilities::Vector4<float> GetSteering(const Actor& aActor, const CommonUtilities::Vector4<float>& aVelocity) override;
        void Reset() override { myPathIndex = 0; }
        std::int32_t GetPathIndex() const { return myPathIndex; }

    private:
        std::int32_t myPathIndex = 0;
    };

    // The two shared rules towards a target (w = 1) for the actor: straight
    // at full speed, and the arrive rule that slows down and stops.
    CommonUtilities::Vector4<float> SeekVelocity(const Actor& aActor, const CommonUtilities::Vector4<float>& aTarget);
    CommonUtilities::Vector4<float> ArriveVelocity(const Actor& aActor, const CommonUtilities::Vector4<float>& aTarget);
}
