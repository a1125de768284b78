/*
 * Gives an enemy actor its companion components and runs its behaviour tree each frame. OnCreate
 * adds the blackboard, steering, AI controller with its four steering controllers, perception and
 * state machine. Deserialize then reads the level entry's properties, builds the enemy tree and
 * hands the patrol points to the tree's patrol node. OnStart stores the player and adds path
 * finding. Deserialize writes "Active" and the patrol node writes "MoveTarget" only into a
 * blackboard that already exists, which OnCreate provides. Update publishes the frame time and
 * then ticks the tree.
 */
#include <Korvel/ai/BehaviourTreeComponent.h>

#include <Korvel/ai/AIControllerComponent.h>
#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/ai/AIPerceptionComponent.h>
#include <Korvel/ai/BehaviourTreeNodes.h>
#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/ai/SteeringControllers.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/core/Application.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/LevelLayer.h>

namespace Korvel
{
    namespace
    {
        // Returns the component the actor already has; only when it has none is one added from
        // aArgs, so the arguments are ignored for an existing one.
        template <typename T, typename... Args>
        T* EnsureComponent(const Actor& aActor, Args&&... aArgs)
        {
            if (aActor.HasComponent<T>())
            {
                return aActor.GetComponent<T>();
            }
            return aActor.AddComponent<T>(std::forward<Args>(aArgs)...);
        }

        // A missing or non-numeric member reads as 0. For example, {"x":5} becomes (0,0,5) after
        // the axis swap in Deserialize.
        float Coordinate(const JsonValue& aPoint, const char* aName)
        {
            const auto member = aPoint.FindMember(aName);
            return member != aPoint.MemberEnd() && member->value.IsNumber() ? member->value.GetFloat() : 0.0f;
        }

        // The navigation mesh of the actor's own level; without one, that of
        // the lowest level layer of the application that has finished loading.
        std::shared_ptr<NavmeshAsset> FindLevelNavMesh(const Actor& aActor)
        {
            // The actor's own level is used whether or not it has loaded, and its mesh is returned
            // even when empty.
            if (const auto* level = dynamic_cast<const LevelLayer*>(aActor.GetScene()->GetLayer()))
            {
                return level->GetNavMesh();
            }
            Application* application = Application::Get();
            if (application == nullptr)
            {
                return {};
            }
            const LayerStack& stack = application->GetLayerStack();
            // The loop ends at the first index for which GetLayer gives null.
            for (std::size_t i = 0; Layer* layer = stack.GetLayer(i); ++i)
            {
                if (const auto* level = dynamic_cast<const LevelLayer*>(layer))
                {
                    // Only the first level layer found counts: if it has not loaded, the result is
                    // empty and later layers are not tried.
                    return level->IsLoaded() ? level->GetNavMesh() : std::shared_ptr<NavmeshAsset>();
                }
            }
            return {};
        }
    }

    void BehaviourTreeComponent::OnCreate()
    {
        const Actor actor = GetActor();
        EnsureComponent<AIBlackboard>(actor);
        EnsureComponent<SteeringBehaviourComponent>(actor);
        AIControllerComponent* controllers = EnsureComponent<AIControllerComponent>(actor);
        if (controllers->GetController(Controller::Arrive) == nullptr)
        {
            controllers->AddController(std::make_unique<ArriveController>());
        }
        if (controllers->GetController(Controller::EdgeAvoid) == nullptr)
        {
            controllers->AddController(std::make_unique<EdgeAvoidController>());
        }
        if (controllers->GetController(Controller::WallAvoid) == nullptr)
        {
            controllers->AddController(std::make_unique<WallAvoidController>());
        }
        if (controllers->GetController(Controller::PathFollowing) == nullptr)
        {
            controllers->AddController(std::make_unique<PathFollowingController>());
        }
        EnsureComponent<AIPerceptionComponent>(actor);
        // The adder hook is optional; when it is empty, nothing is added.
        if (const EnemyComponentAdder addEnemyComponent = GetEnemyComponentAdder())
        {
            addEnemyComponent(actor);
        }
        if (!actor.HasComponent<StateMachineComponent>())
        {
            actor.AddComponent<StateMachineComponent>(KnightStateMachine);
        }
    }

    void BehaviourTreeComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        const Actor actor = GetActor();
        std::vector<CommonUtilities::Vector3<float>> patrolPoints;
        const JsonValue* properties = nullptr;
        // A missing or non-array "Properties" leaves properties null; no property is read, but the
        // tree is still built with no patrol points.
        if (aEntry.IsObject())
        {
            const auto found = aEntry.FindMember("Properties");
            properties = found != aEntry.MemberEnd() && found->value.IsArray() ? &found->value : nullptr;
        }
        if (properties != nullptr)
        {
            for (const JsonValue& property : properties->GetArray())
            {
                if (!property.IsObject())
                {
                    continue;
                }
                const auto name = property.FindMember("Name");
                const auto value = property.FindMember("Value");
                // An entry needs a string Name and some Value of any type, or it is skipped.
                if (name == property.MemberEnd() || !name->value.IsString() || value == property.MemberEnd())
                {
                    continue;
                }
                // Compares using the stored length, so the key must match exactly.
                const std::string_view key(name->value.GetString(), name->value.GetStringLength());
                if (key == "PatrolPoints" && value->value.IsArray())
                {
                    // Level files are z up: their y is the engine's x, z its y and x its z.
                    for (const JsonValue& point : value->value.GetArray())
                    {
                        if (point.IsObject())
                        {
                            patrolPoints.push_back({ Coordinate(point, "y"), Coordinate(point, "z"), Coordinate(point, "x") });
                        }
                    }
                }
                else if (key == "IsActiveOnStart")
                {
                    if (AIBlackboard* blackboard = ComponentRef<AIBlackboard>(actor).Get())
                    {
                        // A non-bool Value stores false; without a blackboard, nothing is stored.
                        blackboard->Set("Active", value->value.IsBool() && value->value.GetBool());
                    }
                }
            }
        }
        BT_FindPathPoint* findPathPoint = nullptr;
        // BuildEnemyTree points findPathPoint at the tree's patrol node, and the code relies on it
        // being set. The points are handed over before the tree is installed.
        std::unique_ptr<BT_Node> tree = BuildEnemyTree(findPathPoint);
        findPathPoint->SetPatrolPoints(patrolPoints, actor);
        // Any earlier tree is destroyed, so deserializing again restarts with a fresh tree and
        // patrol index 0.
        myRoot = std::move(tree);
    }

    void BehaviourTreeComponent::OnStart()
    {
        const Actor actor = GetActor();
        Scene* scene = actor.GetScene();
        if (scene == nullptr)
        {
            return;
        }
        Actor player = scene->FindActor("BP_Player");
        // A failed scene lookup shows as an actor with no scene; the name is then looked up
        // globally.
        if (player.GetScene() == nullptr)
        {
            player = GetActorByName("BP_Player");
        }
        if (AIBlackboard* blackboard = ComponentRef<AIBlackboard>(actor).Get())
        {
            // Stored even when neither lookup found the player.
            blackboard->Set("Player", player);
        }
        if (!actor.HasComponent<PathFindingComponent>())
        {
            // The navmesh pointer is empty when no usable level mesh is found.
            actor.AddComponent<PathFindingComponent>(FindLevelNavMesh(actor));
        }
    }

    void BehaviourTreeComponent::Update(float aDeltaTime)
    {
        if (!myRoot)
        {
            return;
        }
        // Published before the tick so that nodes read this frame's time through
        // GetBehaviourTreeDeltaTime.
        SetBehaviourTreeDeltaTime(aDeltaTime);
        // Held by pointer: the tree stays where it is even if its owner moves.
        BT_Node* root = myRoot.get();
        const Actor actor = GetActor();
        const BT_Status status = root->Tick(actor);
        // Running keeps the tree's state for the next frame. A finished run is reset, so the next
        // frame starts from a fresh root.
        if (status == BT_Status::Success || status == BT_Status::Failure)
        {
            root->Reset();
        }
    }

    void RegisterAIComponentLoaders(AssetManager& aManager)
    {
        // Level entries with this key are loaded as this component.
        aManager.RegisterCustomComponent<BehaviourTreeComponent>("UBP_EnemyComponent_C");
    }
}
