/*
 * Reads level properties into hurt boxes, springs, switches, targets and barriers, and runs their
 * per-frame behaviour. A hurt box steps its own timer through a delay phase and then alternating
 * off and on phases. A switch turns its target names into actors, first through the layers and
 * then through its own scene. It then sets the InteracteeComponent on each of those actors. An
 * interactee reacts only when it goes from off to on. A barrier copies its actor's life into its
 * state and keeps that state through SaveDataComponent closures that find it again through the
 * actor handle.
 */
#include <Korvel/components/TriggerComponents.h>

#include <Korvel/components/LevelProperties.h>
#include <Korvel/components/ShakeComponent.h>
#include <Korvel/components/StatComponent.h>
#include <Korvel/core/Application.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/rendering/Renderer.h>

#include <cstdint>

namespace Korvel
{
    namespace
    {
        template <typename T>
        T* FindOn(const Actor& aActor)
        {
            // Null when the actor has no scene or the pool holds no component for the actor's ID.
            return aActor.GetScene() != nullptr ? aActor.GetScene()->GetPool<T>().Find(aActor.GetID()) : nullptr;
        }
    }

    void DamageComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        // Property names not matched below are ignored.
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "Damage")
            {
                LevelProperties::ReadInt(aValue, myDamage, "Hurt box", aName);
            }
            else if (aName == "OnTime")
            {
                LevelProperties::ReadNumber(aValue, myOnTime, "Hurt box", aName);
            }
            else if (aName == "OffTime")
            {
                LevelProperties::ReadNumber(aValue, myOffTime, "Hurt box", aName);
            }
            else if (aName == "DelayTime")
            {
                LevelProperties::ReadNumber(aValue, myDelayTime, "Hurt box", aName);
                // A delay of 0.1 or less skips the delay phase entirely.
                myIsDelaying = myDelayTime > 0.1f;
            }
        });
    }

    void DamageComponent::Update(float aDeltaTime)
    {
        // Checked every frame, so a short OffTime keeps the hurt box on, and the timer never
        // advances.
        if (myOffTime <= 0.1f)
        {
            myIsHurting = true;
            return;
        }
        if (myIsDelaying)
        {
            if (myTimer <= myDelayTime)
            {
                myTimer += aDeltaTime;
                return;
            }
            // Once the delay is over, the timer restarts at 0 and the same frame falls through.
            // myIsHurting starts false, so the first phase after the delay is off.
            myIsDelaying = false;
            myTimer = 0.0f;
        }
        // Each switch happens on the first frame whose timer passes the phase's time.
        if (myIsHurting)
        {
            if (myTimer > myOnTime)
            {
                myIsHurting = false;
                // Setting the timer to aDeltaTime rather than 0 counts the switching frame toward
                // the new phase. With OffTime 2 and steps of 0.5, the timer reads 0.5, 1.0, 1.5,
                // 2.0 and 2.5, and the switch happens on the frame that reads 2.5.
                myTimer = aDeltaTime;
            }
            else
            {
                myTimer += aDeltaTime;
            }
        }
        else if (myTimer > myOffTime)
        {
            myIsHurting = true;
            myTimer = aDeltaTime;
        }
        else
        {
            myTimer += aDeltaTime;
        }
    }

    void SpringComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "Force")
            {
                LevelProperties::ReadNumber(aValue, myForce, "Spring", aName);
            }
            else if (aName == "TopBounce")
            {
                // Flags that are absent keep their default of true.
                myTopBounce = LevelProperties::IsTrue(aValue);
            }
            else if (aName == "BottomBounce")
            {
                myBottomBounce = LevelProperties::IsTrue(aValue);
            }
            else if (aName == "SideBounce")
            {
                mySideBounce = LevelProperties::IsTrue(aValue);
            }
        });
        // The player shakes the spring when it bounces off it.
        GetActor().AddComponent<ShakeComponent>();
    }

    void SpringComponent::OnStart()
    {
        // Taken at start, after Deserialize, so it is the scale the level placed the actor at.
        myRestScale = GetActor().GetTransform()->GetWorldScale();
    }

    void InteractComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "ActorTest")
            {
                std::string target;
                // A failed read, an empty string and "None" add no target.
                if (LevelProperties::ReadString(aValue, target, "Interaction source", aName) && !target.empty() && target != "None")
                {
                    // Duplicate names are kept, so a target named twice is set twice.
                    myTargetNames.push_back(std::move(target));
                }
            }
            else if (aName == "Reinteractable")
            {
                myIsReinteractable = LevelProperties::IsTrue(aValue);
            }
            else if (aName == "PlayerInteract")
            {
                myPlayerInteract = LevelProperties::IsTrue(aValue);
            }
            else if (aName == "FireballInteract")
            {
                myFireballInteract = LevelProperties::IsTrue(aValue);
            }
        });
    }

    bool InteractComponent::Interact(bool aState, bool aByPlayer)
    {
        // For example, with only PlayerInteract set and a fireball as caller, the check evaluates
        // !true || false, and the call is refused.
        const bool allowed = aByPlayer ? (myPlayerInteract || !myFireballInteract) : (!myPlayerInteract || myFireballInteract);
        if (!allowed)
        {
            return false;
        }
        for (const std::string& name : myTargetNames)
        {
            // The layers answer first; without one that knows the name, the
            // switch's own level is asked.
            Actor target = GetActorByName(name);
            if (!target.IsValid() && GetActor().GetScene() != nullptr)
            {
                target = GetActor().GetScene()->FindActor(name);
            }
            if (!target.IsValid())
            {
                continue;
            }
            // A found actor without an interactee is skipped.
            if (InteracteeComponent* interactee = FindOn<InteracteeComponent>(target))
            {
                interactee->SetTriggered(aState);
                // The target takes the flag of the last switch that triggered it.
                interactee->myIsReinteractable = myIsReinteractable;
            }
        }
        // True whenever the interaction is allowed, even when no target was found or changed.
        return true;
    }

    void InteracteeComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "OneTime")
            {
                myIsOneTime = LevelProperties::IsTrue(aValue);
            }
            else if (aName == "OnTriggerVFX")
            {
                LevelProperties::ReadString(aValue, myOnTriggerEffect, "Interaction target", aName);
            }
        });
    }

    void InteracteeComponent::SetTriggered(bool aState)
    {
        // Only the change from off to on has effects. Setting false re-arms it, so the next true
        // reacts again.
        if (aState && !myIsTriggered)
        {
            // The renderer's gameplay-event time: the moment of the interaction.
            if (Renderer* renderer = Renderer::Get())
            {
                const Application* application = Application::Get();
                // With no application the time stamped is 0.
                renderer->SetInteractionTime(application != nullptr ? static_cast<float>(application->GetTimer().GetTotalTime()) : 0.0f);
            }
            // An empty effect name, or an actor outside a scene, plays nothing.
            if (!myOnTriggerEffect.empty() && GetActor().GetScene() != nullptr)
            {
                VFXManager::Get().PlayEffectAtPosition(myOnTriggerEffect, GetActor().GetWorldPosition());
            }
        }
        myIsTriggered = aState;
    }

    void BarrierComponent::OnCreate()
    {
        SaveDataComponent* saveData = GetActor().GetOrAddComponent<SaveDataComponent>();
        const Actor owner = GetActor();
        saveData->GetSaveList().Add([owner]() {
            BarrierComponent* barrier = FindOn<BarrierComponent>(owner);
            SaveDataComponent* store = FindOn<SaveDataComponent>(owner);
            if (barrier != nullptr && store != nullptr)
            {
                // The state is stored as a single byte, 1 or 0, under BarrierComponent's type ID.
                store->SetSnapshot(GetComponentTypeID<BarrierComponent>(), new uint8_t(barrier->myState ? 1 : 0));
            }
        });
        saveData->GetRestoreList().Add([owner]() {
            BarrierComponent* barrier = FindOn<BarrierComponent>(owner);
            SaveDataComponent* store = FindOn<SaveDataComponent>(owner);
            if (barrier == nullptr || store == nullptr)
            {
                return;
            }
            if (const uint8_t* state = store->FindSnapshot<uint8_t>(GetComponentTypeID<BarrierComponent>()))
            {
                // Any nonzero byte counts as true. Without a snapshot the current state stays.
                barrier->myState = *state != 0;
            }
        });
    }

    void BarrierComponent::Update(float /*aDeltaTime*/)
    {
        const StatComponent* stats = FindOn<StatComponent>(GetActor());
        // Without a StatComponent holding "Health", the state keeps its last value.
        if (stats != nullptr && stats->HasStat("Health"))
        {
            // A living actor gives the polarity and a dead one gives its inverse. With polarity
            // true, the state goes false once health reaches 0.
            myState = stats->IsAlive() ? myPolarity : !myPolarity;
        }
    }
}
