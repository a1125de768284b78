#pragma once

#include <Korvel/ai/BehaviourTree.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel
{
    // The node library of the enemy's tree. Every node works on the actor it
    // is ticked with: its blackboard, transform, steering controllers, state
    // machine and settings. A node that finds a companion missing skips the
    // step that needs it; nothing throws or prints.

    // Re-evaluating gate: the child runs while the key holds the expected bool.
    class BT_BlackBoardBool : public BT_DecoratorNode
    {
    public:
        BT_BlackBoardBool(const char* aKey, bool aExpected) : myKey(aKey), myExpected(aExpected) {}
        BT_Status Condition(const Actor& aActor) override;

    protected:
        std::string myKey;
        bool myExpected;
    };

    // Start gate: the key decides only whether the child may start; once
    // started it runs to its end.
    class BT_Decorator_StartIfBlackboardBool : public BT_DecoratorNode
    {
    public:
        BT_Decorator_StartIfBlackboardBool(std::string_view aKey, bool aExpected) : myKey(aKey), myExpected(aExpected) {}
        BT_Status Update(const Actor& aActor) override { return UpdateStartGated(aActor); }
        BT_Status Condition(const Actor& aActor) override;

    private:
        std::string myKey;
        bool myExpected;
    };

    // Re-evaluating gate: the child runs until the key takes the expected
    // bool (an absent key lets it run).
    class BT_AbortIfBlackBoardValueIsExpected : public BT_DecoratorNode
    {
    public:
        BT_AbortIfBlackBoardValueIsExpected(const char* aKey, bool aExpected) : myKey(aKey), myExpected(aExpected) {}
        BT_Status Condition(const Actor& aActor) override;

    private:
        std::string myKey;
        bool myExpected;
    };

    // Re-evaluating gate: the child runs while the last sighting lies more
    // than the duration after the first one of the current spell.
    class BT_PlayerSeenForTime : public BT_DecoratorNode
    {
    public:
        explicit BT_PlayerSeenForTime(float aSeconds) : myRequiredMilliseconds(aSeconds * 1000.0f) {}
        BT_Status Condition(const Actor& aActor) override;

    private:
        float myRequiredMilliseconds;
    };

    template <typename T>
    class BT_SetBlackBoardValue : public BT_LeafNode
    {
    public:
        BT_SetBlackBoardValue(std::string aKey, T aValue) : myKey(std::move(aKey)), myValue(aValue) {}
        BT_Status Update(const Actor& aActor) override;

    private:
        std::string myKey;
        T myValue;
    };

    // Sets a parameter of the actor's state machine each time it is entered;
    // it resets itself when it leaves, so its Tick reports Fresh.
    template <typename T>
    class BT_SetAnimationSMParameter : public BT_LeafNode
    {
    public:
        BT_SetAnimationSMParameter(std::string_view aName, T aValue) : myName(aName), myValue(aValue) {}
        void OnEnter(const Actor& aActor) override;
        BT_Status Update(const Actor&) override { return BT_Status::Success; }
        void OnExit(const Actor&) override { Reset(); }
        void Abort(const Actor&) override {}

    private:
        std::string myName;
        T myValue;
    };

    // Waits; edge and wall avoidance are off while it waits.
    class BT_WaitNode : public BT_LeafNode
    {
    public:
        BT_WaitNode() = default;
        explicit BT_WaitNode(float aSeconds) : myWaitTime(aSeconds) {}
        void OnEnter(const Actor& aActor) override;
        BT_Status Update(const Actor& aActor) override;
        void OnExit(const Actor& aActor) override;
        void Reset() override;

        void SetWaitTime(float aSeconds) { myWaitTime = aSeconds; }
        float GetWaitTime() const { return myWaitTime; }
        float GetElapsedTime() const { return myElapsedTime; }

    private:
        float myWaitTime = 0.0f;
        float myElapsedTime = 0.0f;
    };

    // Turns the actor at once to face the position under the key.
    class BT_SetRotation : public BT_LeafNode
    {
    public:
        explicit BT_SetRotation(std::string_view aKey) : myKey(aKey) {}
        BT_Status Update(const Actor& aActor) override;

    private:
        std::string myKey;
    };

    // Walks the actor to the position under the key: straight with both
    // avoidances when alerted, along a requested path when calm. Fails over
    // empty space (clearing "Alerted") and after more than a second without
    // progress; succeeds within 25 units below 15 units per second.
    class BT_MoveToNode : public BT_LeafNode
    {
    public:
        explicit BT_MoveToNode(std::string_view aKey) : myKey(aKey) {}
        void OnEnter(const Actor& aActor) override;
        BT_Status Update(const Actor& aActor) override;
        void OnExit(const Actor& aActor) override;
        void Abort(const Actor& aActor) override;

        bool HasTarget() const { return myHasTarget; }
        const CommonUtilities::Vector3<float>& GetTarget() const { return myTarget; }
        float GetLastDistanceSqr() const { return myLastDistanceSqr; }
        float GetStuckTime() const { return myStuckTime; }

    private:
        std::string myKey;
        bool myHasTarget = false;
        CommonUtilities::Vector3<float> myTarget;
        float myLastDistanceSqr = 0.0f;
        float myStuckTime = 0.0f;
    };

    // Picks the next patrol point into "MoveTarget" once the actor is within
    // 25 units of the current one.
    class BT_FindPathPoint : public BT_LeafNode
    {
    public:
        BT_FindPathPoint() = default;
        BT_Status Update(const Actor& aActor) override;
        // Replaces the points; with two or more, writes the current one to "MoveTarget".
        void SetPatrolPoints(const std::vector<CommonUtilities::Vector3<float>>& aPoints, const Actor& aActor);

        const std::vector<CommonUtilities::Vector3<float>>& GetPatrolPoints() const { return myPatrolPoints; }
        std::int32_t GetCurrentIndex() const { return myCurrentIndex; }

    private:
        std::int32_t myCurrentIndex = 0;
        std::vector<CommonUtilities::Vector3<float>> myPatrolPoints;
    };

    // Deals the settings' "Combat"/"Damage" to the player actor under the key.
    class BT_DealDamageToActor : public BT_LeafNode
    {
    public:
        explicit BT_DealDamageToActor(const char* aKey) : myKey(aKey) {}
        BT_Status Update(const Actor& aActor) override;

    private:
        std::string myKey;
    };

    extern template class BT_SetBlackBoardValue<bool>;
    extern template class BT_SetAnimationSMParameter<bool>;
}
