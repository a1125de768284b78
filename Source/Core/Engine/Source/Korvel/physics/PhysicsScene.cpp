#include <Korvel/physics/PhysicsScene.h>

#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/physics/RigidBody.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace Korvel
{
    void* ToUserData(ActorID aID)
    {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(aID) + 1u);
    }

    ActorID FromUserData(const void* aUserData)
    {
        const auto value = reinterpret_cast<std::uintptr_t>(aUserData);
        return value == 0 ? InvalidActorID : static_cast<ActorID>(value - 1u);
    }

    std::uint32_t SimulationFilterShader(std::uint32_t aAttributes0, Phys::FilterData, std::uint32_t aAttributes1, Phys::FilterData, std::uint32_t& aPairFlags,
                                         const void*, std::uint32_t)
    {
        if (((aAttributes0 | aAttributes1) & Phys::FilterObjectFlag::Trigger) != 0)
        {
            aPairFlags = Phys::PairFlag::TriggerDefault;
        }
        else
        {
            aPairFlags = Phys::PairFlag::ContactDefault;
        }
        return Phys::FilterFlag::Default;
    }

    void SceneSimulationEventCallback::OnTrigger(Phys::TriggerPair* aPairs, std::uint32_t aCount)
    {
        ActorRegistry* registry = GetActorRegistry();
        // Every pair of the step is delivered; one that fails is reported and
        // the rest still arrive, and the step finishes.
        for (std::uint32_t i = 0; i < aCount; ++i)
        {
            const Phys::TriggerPair& pair = aPairs[i];
            if ((pair.flags & (Phys::TriggerPairFlag::RemovedShapeTrigger | Phys::TriggerPairFlag::RemovedShapeOther)) != 0 ||
                pair.triggerActor == nullptr || pair.otherActor == nullptr || registry == nullptr)
            {
                continue;
            }
            const ActorID triggerID = FromUserData(pair.triggerActor->userData);
            const ActorID otherID = FromUserData(pair.otherActor->userData);
            const Actor other = registry->GetActor(otherID);
            if (other.GetScene() == nullptr || !other.HasComponent<CharacterControllerComponent>())
            {
                continue;
            }
            try
            {
                CharacterControllerComponent* controller = other.GetComponent<CharacterControllerComponent>();
                const CollisionTriggerEvent event{ triggerID };
                if (pair.status == Phys::PairFlag::NotifyTouchFound)
                {
                    controller->OnTriggerEnter(event);
                }
                else if (pair.status == Phys::PairFlag::NotifyTouchLost)
                {
                    controller->OnTriggerExit(event);
                }
            }
            catch (const std::exception& exception)
            {
                fmt::print("Trigger event of actor {} in trigger {} failed: {}\n", otherID, triggerID, exception.what());
            }
        }
    }

    PhysicsScene::PhysicsScene() : myLifetime(std::make_shared<int>(0)) {}

    PhysicsScene::~PhysicsScene()
    {
        myLifetime.reset();
        for (auto it = myRigidActors.rbegin(); it != myRigidActors.rend(); ++it)
        {
            if (*it != nullptr)
            {
                (*it)->Release();
            }
        }
        if (myControllerManager != nullptr)
        {
            myControllerManager->PurgeControllers();
            myControllerManager->Release();
        }
        if (myScene != nullptr)
        {
            myScene->Release();
        }
        mySimulationEventCallback.reset();
        mySceneDesc.reset();
    }

    bool PhysicsScene::Init()
    {
        myRigidActors.reserve(100);
        PhysicsEngine* engine = PhysicsEngine::Get();
        if (engine == nullptr || !engine->IsInitialized())
        {
            fmt::print("Physics scene not created: the physics engine is not initialised\n");
            return false;
        }
        mySimulationEventCallback = std::make_unique<SceneSimulationEventCallback>();
        mySceneDesc = std::make_unique<Phys::SceneDesc>();
        mySceneDesc->gravity = { 0.0f, -981.0f, 0.0f };
        mySceneDesc->filterShader = SimulationFilterShader;
        mySceneDesc->simulationEventCallback = mySimulationEventCallback.get();
        myScene = engine->GetPhysics()->CreateScene(*mySceneDesc);
        myControllerManager = Phys::CreateControllerManager(*myScene);
        return true;
    }

    void PhysicsScene::Step(float aDeltaTime)
    {
        if (myScene == nullptr || !std::isfinite(aDeltaTime) || aDeltaTime <= 0.0f)
        {
            return;
        }
        const int steps = std::clamp(static_cast<int>(std::ceil(aDeltaTime / MaxStepTime - 1e-4f)), 1, MaxSubSteps);
        const float step = std::min(aDeltaTime / static_cast<float>(steps), MaxStepTime);
        for (int i = 0; i < steps; ++i)
        {
            myScene->Simulate(step);
            myScene->FetchResults(true);
        }
    }

    namespace
    {
        // The blocking hit of a ray with its position and normal, or false.
        bool ClosestHit(const Phys::Scene& aScene, const CommonUtilities::Vector3<float>& aOrigin, const CommonUtilities::Vector3<float>& aDirection,
                        float aMaxDistance, const Phys::QueryFilterData& aFilter, Phys::QueryFilterCallback* aCallback, RaycastHit& aHit)
        {
            Phys::RaycastBuffer hits;
            if (!aScene.Raycast({ aOrigin.x, aOrigin.y, aOrigin.z }, { aDirection.x, aDirection.y, aDirection.z }, aMaxDistance, hits,
                                Phys::HitFlag::Position | Phys::HitFlag::Normal, aFilter, aCallback) ||
                !hits.hasBlock)
            {
                return false;
            }
            aHit.position = { hits.block.position.x, hits.block.position.y, hits.block.position.z };
            aHit.normal = { hits.block.normal.x, hits.block.normal.y, hits.block.normal.z };
            aHit.distance = hits.block.distance;
            aHit.actorID = static_cast<int32_t>(FromUserData(hits.block.actor->userData));
            return true;
        }
    }

    bool PhysicsScene::Raycast(const PhysicsScene* aScene, const CommonUtilities::Vector3<float>& aOrigin, const CommonUtilities::Vector3<float>& aDirection,
                               float aMaxDistance, RaycastHit& aHit, uint32_t aLayerMask)
    {
        if (aScene == nullptr || aScene->myScene == nullptr)
        {
            return false;
        }
        Phys::QueryFilterData filter;
        filter.data.word0 = aLayerMask;
        return ClosestHit(*aScene->myScene, aOrigin, aDirection, aMaxDistance, filter, nullptr, aHit);
    }

    namespace
    {
        // Blocks on every shape but those of one owner.
        class IgnoreOwnerFilter final : public Phys::QueryFilterCallback
        {
        public:
            explicit IgnoreOwnerFilter(ActorID aOwner) : myOwner(aOwner) {}
            Phys::QueryHitType PreFilter(const Phys::FilterData&, const Phys::Shape*, const Phys::RigidActor* aActor, uint32_t&) override
            {
                return aActor != nullptr && FromUserData(aActor->userData) == myOwner ? Phys::QueryHitType::None : Phys::QueryHitType::Block;
            }
            Phys::QueryHitType PostFilter(const Phys::FilterData&, const Phys::RaycastHit&) override { return Phys::QueryHitType::Block; }

        private:
            ActorID myOwner;
        };
    }

    bool PhysicsScene::RaycastIgnoring(const PhysicsScene* aScene, const CommonUtilities::Vector3<float>& aOrigin,
                                       const CommonUtilities::Vector3<float>& aDirection, float aMaxDistance, RaycastHit& aHit, uint32_t aLayerMask,
                                       ActorID aIgnoredOwner)
    {
        if (aScene == nullptr || aScene->myScene == nullptr)
        {
            return false;
        }
        Phys::QueryFilterData filter;
        filter.data.word0 = aLayerMask;
        filter.flags |= Phys::QueryFlag::PreFilter;
        IgnoreOwnerFilter callback(aIgnoredOwner);
        return ClosestHit(*aScene->myScene, aOrigin, aDirection, aMaxDistance, filter, &callback, aHit);
    }

    uint32_t PhysicsScene::CreateActor(const RigidBodyDesc& aDesc, const PhysicsPose& aPose)
    {
        PhysicsEngine* engine = PhysicsEngine::Get();
        if (myScene == nullptr || engine == nullptr || engine->GetPhysics() == nullptr)
        {
            return NoIndex;
        }
        const uint32_t index = static_cast<uint32_t>(myRigidActors.size());
        myRigidActors.push_back(nullptr);
        const Phys::Transform pose{ { aPose.position.x, aPose.position.y, aPose.position.z },
                                    { aPose.rotation.x, aPose.rotation.y, aPose.rotation.z, aPose.rotation.w } };
        Phys::RigidActor* actor = nullptr;
        if (aDesc.type == RigidBodyType::Static)
        {
            actor = engine->GetPhysics()->CreateRigidStatic(pose);
        }
        else
        {
            Phys::RigidDynamic* dynamic = engine->GetPhysics()->CreateRigidDynamic(pose);
            dynamic->SetKinematic(aDesc.type == RigidBodyType::Kinematic);
            dynamic->SetMass(aDesc.mass);
            dynamic->SetGravityDisabled(!aDesc.gravityEnabled);
            actor = dynamic;
        }
        myRigidActors[index] = actor;
        myScene->AddActor(*actor);
        return index;
    }

    void PhysicsScene::AttachShapes(const RigidBody& aBody, const std::vector<Phys::Shape*>& aShapes)
    {
        Phys::RigidActor* actor = GetRigidActor(aBody.GetActorIndex());
        if (actor == nullptr)
        {
            return;
        }
        for (Phys::Shape* shape : aShapes)
        {
            if (shape != nullptr)
            {
                actor->AttachShape(*shape);
            }
        }
    }

    void PhysicsScene::RemoveActor(uint32_t aIndex)
    {
        if (Phys::RigidActor* actor = GetRigidActor(aIndex))
        {
            actor->Release();
            myRigidActors[aIndex] = nullptr;
        }
    }

    uint32_t PhysicsScene::AddController(Phys::Controller* aController)
    {
        myControllers.push_back(aController);
        return static_cast<uint32_t>(myControllers.size() - 1);
    }

    void PhysicsScene::RemoveController(uint32_t aIndex)
    {
        if (Phys::Controller* controller = GetController(aIndex))
        {
            myControllerManager->ReleaseController(controller);
            myControllers[aIndex] = nullptr;
        }
    }
}
