/*
 * Three level-loaded components. A VFX gym attaches a named particle system to its actor and
 * switches its emission on a timed cycle, optionally gated by an InteracteeComponent. An animation
 * gym loops one named animation, and a sound entry reads a radius and keeps a repeating countdown.
 * Each reads its properties from the level entry by name, and the callbacks ignore names they do
 * not know.
 */
#include <Korvel/components/GymComponents.h>

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/components/LevelProperties.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/particles/ParticleSystemComponent.h>

#include <fmt/core.h>


namespace Korvel
{
    void VFXGymComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "VFXName")
            {
                LevelProperties::ReadString(aValue, myEffectName, "VFX gym", aName);
            }
            else if (aName == "OffTime")
            {
                LevelProperties::ReadNumber(aValue, myOffTime, "VFX gym", aName);
            }
            else if (aName == "OnTime")
            {
                LevelProperties::ReadNumber(aValue, myOnTime, "VFX gym", aName);
            }
            else if (aName == "DelayTime")
            {
                LevelProperties::ReadNumber(aValue, myDelayTime, "VFX gym", aName);
                // Delaying is decided here from the value read, so a delay of 0.1 or less is never
                // run.
                myIsDelaying = myDelayTime > 0.1f;
            }
            else if (aName == "Constant")
            {
                myIsConstant = LevelProperties::IsTrue(aValue);
            }
        });
    }

    void VFXGymComponent::OnStart()
    {
        const Actor& owner = GetActor();
        // The particle component is added before the asset lookup, so it stays on the actor even
        // when the asset is missing, and Update then finds it with no system in it.
        ParticleSystemComponent* particles = owner.AddComponent<ParticleSystemComponent>();
        std::shared_ptr<ParticleSystemAsset> asset = AssetManager::Get()->GetAsset<ParticleSystemAsset>(myEffectName);
        if (!asset)
        {
            fmt::print("VFX gym: no particle system named \"{}\"\n", myEffectName);
            return;
        }
        particles->AddParticleSystem(myEffectName, asset);
        if (ParticleSystem* system = particles->FindParticleSystem(myEffectName))
        {
            system->SetTransform(owner.GetWorldMatrix());
        }
        particles->SetAllEmitting(false);
    }

    void VFXGymComponent::Update(float aDeltaTime)
    {
        const Actor& owner = GetActor();
        Scene* scene = owner.GetScene();
        // Found through the pool, compared against null, so an absent component or an actor with
        // no scene ends the update early.
        ParticleSystemComponent* particles = scene != nullptr ? scene->GetPool<ParticleSystemComponent>().Find(owner.GetID()) : nullptr;
        if (particles == nullptr)
        {
            return;
        }
        if (ParticleSystem* system = particles->FindParticleSystem(myEffectName))
        {
            // Repeated every frame so the effect follows the owner when it moves.
            system->SetTransform(owner.GetWorldMatrix());
        }
        const InteracteeComponent* interactee = scene->GetPool<InteracteeComponent>().Find(owner.GetID());
        // An untriggered interaction target keeps the effect off unless Constant is set; an actor
        // without an InteracteeComponent is never held here. Because this comes first, the start
        // delay below only counts while the effect is allowed.
        if (interactee != nullptr && !myIsConstant && !interactee->IsTriggered())
        {
            particles->SetAllEmitting(false);
            return;
        }
        // An OffTime of 0.1 or less means continuous emission, with no start delay or cycle.
        if (myOffTime <= 0.1f)
        {
            particles->SetAllEmitting(true);
            return;
        }
        if (myIsDelaying)
        {
            // Example: DelayTime 1 with frames of 0.5 takes the timer to 0.5, 1.0 and 1.5 over
            // three frames, so the cycle begins on the fourth; the delay runs once, as nothing
            // here sets it again.
            if (myTimer <= myDelayTime)
            {
                myTimer += aDeltaTime;
                return;
            }
            myIsDelaying = false;
            myTimer = 0.0f;
        }
        // The emitting phase lasts "OffTime" and the pause "OnTime".
        if (myIsInOffPhase)
        {
            if (myTimer > myOnTime)
            {
                particles->SetAllEmitting(true);
                myIsInOffPhase = false;
                myTimer = 0.0f;
            }
        }
        else if (myTimer > myOffTime)
        {
            particles->SetAllEmitting(false);
            myIsInOffPhase = true;
            myTimer = 0.0f;
        }
        // A switch resets the timer and this frame is still added, so the new phase starts at one
        // frame's time.
        myTimer += aDeltaTime;
    }

    void AnimationGymComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "AnimationName")
            {
                LevelProperties::ReadString(aValue, myAnimationName, "Animation gym", aName);
            }
        });
    }

    void AnimationGymComponent::OnStart()
    {
        const Actor& owner = GetActor();
        if (!owner.HasComponent<AnimationComponent>())
        {
            fmt::print("Animation gym on \"{}\": the actor has no animated mesh\n", owner.GetScene()->GetActorName(owner.GetID()));
            return;
        }
        AnimationComponent* animation = owner.GetComponent<AnimationComponent>();
        animation->PlayAnimation(myAnimationName, false, 0.0f);
        // An animation the model does not have leaves the current one playing.
        if (myAnimationName.empty() || animation->GetCurrentAnimationName() != myAnimationName)
        {
            fmt::print("Animation gym: \"{}\" is not an animation of the actor's model\n", myAnimationName);
            return;
        }
        animation->GetCurrentAnimation().loop = true;
    }

    void AudioComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "Radie")
            {
                LevelProperties::ReadNumber(aValue, myRadius, "Sound", aName);
            }
            else if (aName == "TimeToNext")
            {
                LevelProperties::ReadNumber(aValue, myTimeToNext, "Sound", aName);
            }
        });
    }

    void AudioComponent::OnCreate()
    {
        // Starting at zero makes the first Update load TimeToNext.
        myCountdown = 0.0f;
    }

    void AudioComponent::Update(float aDeltaTime)
    {
        // Example: TimeToNext 2 with frames of 0.5 gives 1.5, 1.0, 0.5, 0.0, then a reload and 1.5
        // again; a TimeToNext of zero or less reloads every frame.
        if (myCountdown <= 0.0f)
        {
            myCountdown = myTimeToNext;
        }
        myCountdown -= aDeltaTime;
    }
}
