#pragma once

#include <Korvel/ai/BehaviourTree.h>
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Vector3.h>

#include <memory>
#include <vector>

namespace Korvel
{
    class AssetManager;
    class BT_FindPathPoint;

    // Turns an actor into a knight enemy (level key "UBP_EnemyComponent_C").
    // Created, it gives the actor every companion an enemy needs; its level
    // entry gives the patrol points ("PatrolPoints") and the start-active
    // flag ("IsActiveOnStart", blackboard "Active") and builds the fixed
    // enemy tree; at scene start it stores the player ("BP_Player", blackboard
    // "Player") and adds path finding on the level's navigation mesh; every
    // frame it ticks the tree, resetting it after each finished run.
    class BehaviourTreeComponent : public Component
    {
    public:
        BehaviourTreeComponent() = default;
        BehaviourTreeComponent(BehaviourTreeComponent&&) noexcept = default;
        BehaviourTreeComponent& operator=(BehaviourTreeComponent&&) noexcept = default;
        ~BehaviourTreeComponent() override = default;

        void Update(float aDeltaTime) override;
        // Adds the companions. Each is added only when missing, and the four
        // steering controllers only those the AI controller lacks, so running
        // it again duplicates nothing.
        void OnCreate() override;
        void OnStart() override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;
        const char* GetName() const override { return "BehaviourTree"; }

        // Replaces the tree, destroying the previous one.
        void SetRoot(std::unique_ptr<BT_Node> aRoot) { myRoot = std::move(aRoot); }
        BT_Node* GetRoot() const { return myRoot.get(); }

        // The enemy tree; aFindPathPoint receives its patrol-point node.
        static std::unique_ptr<BT_Node> BuildEnemyTree(BT_FindPathPoint*& aFindPathPoint);

        // The state machine an enemy without one is given.
        static constexpr const char* KnightStateMachine = "SE_LivingArmor_StateMachine";

    private:
        std::unique_ptr<BT_Node> myRoot;
    };

    // Registers the AI's level component loader ("UBP_EnemyComponent_C").
    void RegisterAIComponentLoaders(AssetManager& aManager);
}
