#pragma once
// Components that levels place on trigger volumes, hurt boxes, springs,
// switches and their targets. Most carry data and a little timing; the
// player acts on them when its controller touches their actors.
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel
{
    // "BP_HurtBox_C": hurts while on. After its delay it is off for "OffTime",
    // on for "OnTime", off again and so on; with "OffTime" of 0.1 or less it
    // is always on.
    class DamageComponent : public Component
    {
    public:
        void Update(float aDeltaTime) override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        int32_t GetDamage() const { return myDamage; }
        bool IsHurting() const { return myIsHurting; }

        int32_t myDamage = 0;
        float myTimer = 0.0f;
        float myOnTime = 0.0f;
        float myOffTime = 0.0f;
        float myDelayTime = 0.0f;
        bool myIsDelaying = false;
        bool myIsHurting = false;
    };

    // "BP_SpringComponent_C": bounce force and the sides it may be hit from.
    // Its reader gives the actor a ShakeComponent for the bounce.
    class SpringComponent : public Component
    {
    public:
        void OnStart() override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        float myForce = 0.0f;
        bool myTopBounce = true;
        bool myBottomBounce = true;
        bool mySideBounce = true;
        // The actor's world scale when the scene started.
        CommonUtilities::Vector3<float> myRestScale;
    };

    // "BP_SourceComponent_C": a switch that triggers the interactees of the
    // actors it names.
    class InteractComponent : public Component
    {
    public:
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        // False, doing nothing, when this kind of interaction is not allowed:
        // with only "PlayerInteract" set only the player may, with only
        // "FireballInteract" set only fireballs; with both or neither, both.
        // Otherwise each named target's interactee takes aState and this
        // switch's reinteractable flag; targets that cannot be found are skipped.
        bool Interact(bool aState, bool aByPlayer);

        bool myIsReinteractable = false;
        bool myPlayerInteract = false;
        bool myFireballInteract = false;
        std::vector<std::string> myTargetNames;
    };

    // "BP_TargetComponent_C": what a switch triggers. Moving platforms and
    // VFX gyms on the same actor wait for it.
    class InteracteeComponent : public Component
    {
    public:
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        // On a change from off to on, stamps the renderer's gameplay-event
        // time and plays the on-trigger effect at the actor.
        void SetTriggered(bool aState);
        bool IsTriggered() const { return myIsTriggered; }

        bool myIsOneTime = false;
        bool myIsTriggered = false;
        // Written by the switch that triggers it.
        bool myIsReinteractable = false;
        std::string myOnTriggerEffect;
    };

    // "BP_BarrierComponent_C": a state that follows its actor's life, kept at
    // the level-start checkpoint.
    class BarrierComponent : public Component
    {
    public:
        void OnCreate() override;
        void Update(float aDeltaTime) override;

        bool myState = true;
        bool myPolarity = true;
    };

    // "BP_RestartBoxComponent_C": a death volume.
    class DeathColliderComponent : public Component
    {
    };

    // "BP_HealthComponent_C": a pickup (health, or the scroll).
    class HealthPickUpComponent : public Component
    {
    };

    // "BP_DebugCheckpoint_Component_C": a place the player may respawn at.
    class DebugCheckpoint : public Component
    {
    };
}
