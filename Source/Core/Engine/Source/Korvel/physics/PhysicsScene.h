#pragma once

#include <Korvel/physics/PhysicsTypes.h>

#include <Platform/Physics/Controller.h>
#include <Platform/Physics/Scene.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel
{
    class RigidBody;

    // Owner ids travel as user data of actors, shapes and controllers: the
    // id plus one, so that null means "no owner".
    void* ToUserData(ActorID aID);
    ActorID FromUserData(const void* aUserData);

    // Hands the step's trigger pairs to the character controllers that
    // entered or left a trigger.
    class SceneSimulationEventCallback final : public Phys::SimulationEventCallback
    {
    public:
        void OnTrigger(Phys::TriggerPair* aPairs, std::uint32_t aCount) override;
    };

    // Every pair of shapes that simulates collides, triggers report their
    // pairs; the filter words play no part in simulation.
    std::uint32_t SimulationFilterShader(std::uint32_t aAttributes0, Phys::FilterData aFilterData0, std::uint32_t aAttributes1,
                                         Phys::FilterData aFilterData1, std::uint32_t& aPairFlags, const void* aConstantBlock, std::uint32_t aBlockSize);

    // The physics world of one scene: the layer's scene, its controller
    // manager and the rigid actors and controllers made in it, addressed by
    // their index for the scene's whole life. Made on the level loader thread,
    // stepped and queried on the main thread once the level is loaded.
    class PhysicsScene
    {
    public:
        PhysicsScene();
        ~PhysicsScene();
        PhysicsScene(const PhysicsScene&) = delete;
        PhysicsScene& operator=(const PhysicsScene&) = delete;

        // False, with a line on stdout, when the physics engine is not initialised.
        bool Init();
        // Simulates aDeltaTime seconds, each step followed by its trigger
        // reports. A frame longer than MaxStepTime is cut into equal steps of
        // at most that length, so bodies fall and collide at 2 frames a second
        // as at 10; time past MaxSubSteps of them (a hitch, not a frame rate)
        // is dropped.
        void Step(float aDeltaTime);
        static constexpr float MaxStepTime = 0.1f;
        static constexpr int MaxSubSteps = 10;

        // Closest hit along the unit direction within aMaxDistance, among
        // scene-query shapes sharing a bit with aLayerMask in their own layer
        // word (0: every scene-query shape). False (the hit untouched) when
        // the scene is null or nothing is hit.
        static bool Raycast(const PhysicsScene* aScene, const CommonUtilities::Vector3<float>& aOrigin, const CommonUtilities::Vector3<float>& aDirection,
                            float aMaxDistance, RaycastHit& aHit, uint32_t aLayerMask);
        bool Raycast(const CommonUtilities::Vector3<float>& aOrigin, const CommonUtilities::Vector3<float>& aDirection, float aMaxDistance,
                     uint32_t aLayerMask, RaycastHit& aHit) const
        {
            return Raycast(this, aOrigin, aDirection, aMaxDistance, aHit, aLayerMask);
        }
        // The same ray passing through every shape owned by aIgnoredOwner: a
        // ray cast from inside one's own capsule sees past it.
        static bool RaycastIgnoring(const PhysicsScene* aScene, const CommonUtilities::Vector3<float>& aOrigin,
                                    const CommonUtilities::Vector3<float>& aDirection, float aMaxDistance, RaycastHit& aHit, uint32_t aLayerMask,
                                    ActorID aIgnoredOwner);

        // The new actor's index; NoIndex when the scene has no world.
        static constexpr uint32_t NoIndex = 0xFFFFFFFFu;
        uint32_t CreateActor(const RigidBodyDesc& aDesc, const PhysicsPose& aPose);
        void AttachShapes(const RigidBody& aBody, const std::vector<Phys::Shape*>& aShapes);
        // Takes the actor out of the world for good (its owner is gone); the index stays taken.
        void RemoveActor(uint32_t aIndex);

        uint32_t AddController(Phys::Controller* aController);
        void RemoveController(uint32_t aIndex);

        Phys::Scene* GetScene() const { return myScene; }
        Phys::ControllerManager* GetControllerManager() const { return myControllerManager; }
        Phys::RigidActor* GetRigidActor(uint32_t aIndex) const { return aIndex < myRigidActors.size() ? myRigidActors[aIndex] : nullptr; }
        Phys::Controller* GetController(uint32_t aIndex) const { return aIndex < myControllers.size() ? myControllers[aIndex] : nullptr; }
        std::size_t GetRigidActorCount() const { return myRigidActors.size(); }

        // Expires when the scene is destroyed; bodies and controllers check it
        // before touching the scene from their own destructors.
        std::weak_ptr<const void> GetLifetime() const { return myLifetime; }

    private:
        Phys::Scene* myScene = nullptr;
        Phys::ControllerManager* myControllerManager = nullptr;
        std::vector<Phys::RigidActor*> myRigidActors;
        std::vector<Phys::Controller*> myControllers;
        std::unique_ptr<SceneSimulationEventCallback> mySimulationEventCallback;
        std::unique_ptr<Phys::SceneDesc> mySceneDesc;
        std::shared_ptr<const void> myLifetime;
    };
}
