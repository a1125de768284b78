#pragma once

#include <Korvel/ecs/Component.h>
#include <Korvel/physics/PhysicsTypes.h>

#include <CommonUtilities/Vector3.h>

#include <memory>
#include <vector>

namespace Korvel
{
    // One sense of an AI actor.
    class AISense
    {
    public:
        AISense() = default;
        AISense(const AISense&) = delete;
        AISense& operator=(const AISense&) = delete;
        virtual ~AISense() = default;

        virtual void Init(const Actor& aOwner) = 0;
        virtual void Update(const Actor& aOwner, float aDeltaTime) = 0;
    };

    // Looks for the actor named "BP_Player" about every 0.15 s: inside the
    // view distance, within a small radius in any direction or else inside
    // the horizontal view cone of the head socket and within height limits,
    // and with a clear ray. Writes what it finds to the owner's blackboard
    // ("PlayerLOS", "PlayerSeenFirstTimeSeen", "PlayerLastKnownPos",
    // "PlayerSeenLastTimeStamp", "MeleeRange").
    //
    // Tuning from the owner's settings: "Sight" "VerticalFOV", "HorizontalFOV"
    // (degrees, read at Init), "ViewDistance" and "360ViewDistance" (read
    // every frame); "Combat" "MeleeRange" (default 10). A missing sight value
    // counts as 0 (nothing is seen) and is reported once.
    class AISense_Sight : public AISense
    {
    public:
        static constexpr float UpdateInterval = 0.15f;
        // Sight rays see shapes of layers 0, 1 and 2.
        static constexpr uint32_t RayMask = 7;

        void Init(const Actor& aOwner) override;
        void Update(const Actor& aOwner, float aDeltaTime) override;
        // The blackboard writes of a sighting.
        void OnPlayerSeen(const RaycastHit& aHit, const Actor& aOwner);

        float GetHorizontalCosine() const { return myHorizontalCosine; }
        float GetVerticalCosine() const { return myVerticalCosine; }
        float GetHorizontalFieldOfView() const { return myHorizontalFieldOfView; }
        float GetElapsed() const { return myElapsed; }
        const CommonUtilities::Vector3<float>& GetLastKnownPosition() const { return myLastKnownPosition; }

    private:
        // The head socket's forward; the actor's own forward (reported once)
        // when the socket or the animation component is missing.
        CommonUtilities::Vector3<float> HeadForward(const Actor& aOwner);
        bool CastSightRay(const Actor& aOwner, const CommonUtilities::Vector3<float>& aOrigin, const CommonUtilities::Vector3<float>& aDirection,
                          float aDistance, RaycastHit& aHit) const;

        float myUpdateInterval = UpdateInterval;
        float myElapsed = 0.0f;
        float myHorizontalCosine = 0.0f;
        float myVerticalCosine = 0.0f;
        float myHorizontalFieldOfView = 0.0f;
        CommonUtilities::Vector3<float> myLastKnownPosition;
        float myViewDistance = 0.0f;
        float myNearViewDistance = 0.0f;
        bool myReportedSocket = false;
    };

    // Holds an actor's senses (one sight sense) and runs them.
    class AIPerceptionComponent : public Component
    {
    public:
        AIPerceptionComponent();
        AIPerceptionComponent(AIPerceptionComponent&&) noexcept = default;
        AIPerceptionComponent& operator=(AIPerceptionComponent&&) noexcept = default;
        ~AIPerceptionComponent() override = default;

        void Update(float aDeltaTime) override;
        void OnStart() override;
        const char* GetName() const override { return "AIPerception"; }

        const std::vector<std::unique_ptr<AISense>>& GetSenses() const { return mySenses; }

    private:
        std::vector<std::unique_ptr<AISense>> mySenses;
    };
}
