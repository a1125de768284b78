/*
 * Maps editor component class names to engine components so the asset manager can build them while
 * a level loads; each loader adds its component to the actor being loaded.
 */
#include <Korvel/components/GameplayLoaders.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/GymComponents.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/Scene.h>

namespace Korvel
{
    void RegisterGameplayComponentLoaders(AssetManager& aManager)
    {
        // The camera reads nothing; the entry describes its rail.
        aManager.RegisterCustomComponentLoader("UBP_CameraTrackComponent_C",
                                               [](const JsonValue&, const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform, Actor& aActor) {
                                                   // One entry yields two components on the same actor,
                                                   // a CameraComponent and then a RailCameraComponent.
                                                   aActor.AddComponent<CameraComponent>();
                                                   // Deserialize gets the entry and the actor's load
                                                   // transform; the unnamed first JSON argument is not
                                                   // passed on.
                                                   aActor.AddComponent<RailCameraComponent>()->Deserialize(aEntry, aTransform);
                                               });
        // Each remaining line binds one class name to one component type and leaves building and
        // reading it to RegisterCustomComponent.
        aManager.RegisterCustomComponent<BarrierComponent>("BP_BarrierComponent_C");
        aManager.RegisterCustomComponent<AudioComponent>("BP_SoundComponent_C");
        // The editor name and the engine type need not match: this name yields a
        // MovingPlatformComponent.
        aManager.RegisterCustomComponent<MovingPlatformComponent>("BP_TEMPMove_C");
        aManager.RegisterCustomComponent<AnimationGymComponent>("BP_AnimationGymComponent_C");
        aManager.RegisterCustomComponent<ActorSettingsComponent>("UBP_ActorSettings_C");
        aManager.RegisterCustomComponent<DamageComponent>("BP_HurtBox_C");
        aManager.RegisterCustomComponent<DebugCheckpoint>("BP_DebugCheckpoint_Component_C");
        aManager.RegisterCustomComponent<SpringComponent>("BP_SpringComponent_C");
        aManager.RegisterCustomComponent<HealthPickUpComponent>("BP_HealthComponent_C");
        aManager.RegisterCustomComponent<DeathColliderComponent>("BP_RestartBoxComponent_C");
        aManager.RegisterCustomComponent<InteractComponent>("BP_SourceComponent_C");
        aManager.RegisterCustomComponent<InteracteeComponent>("BP_TargetComponent_C");
        aManager.RegisterCustomComponent<VFXGymComponent>("BP_VFXGymComponent_C");
    }
}
