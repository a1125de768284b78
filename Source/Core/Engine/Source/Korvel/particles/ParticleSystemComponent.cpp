#include <Korvel/particles/ParticleSystemComponent.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <fmt/core.h>

#include <algorithm>

namespace Korvel
{
    namespace
    {
        void SetEmitterFlags(ParticleSystem& aSystem, bool aEmitting)
        {
            for (const std::shared_ptr<Emitter>& emitter : aSystem.GetEmitters())
            {
                if (emitter)
                {
                    emitter->Emitting = aEmitting;
                }
            }
        }

        // Emission switched off on every emitter (by Stop or SetEmitting).
        bool IsSwitchedOff(const ParticleSystem& aSystem)
        {
            const auto& emitters = aSystem.GetEmitters();
            return !emitters.empty() && std::none_of(emitters.begin(), emitters.end(), [](const std::shared_ptr<Emitter>& aEmitter) {
                return aEmitter && aEmitter->Emitting;
            });
        }

        // A new copy of the reloaded template where the old one stood, with
        // emission as the component left it; playing is kept.
        void FollowReload(ParticleSystemComponent::Entry& aEntry)
        {
            const CommonUtilities::Matrix4x4<float> transform = aEntry.system.GetTransform();
            const bool switchedOff = IsSwitchedOff(aEntry.system);
            aEntry.system = aEntry.asset->GetParticleSystem();
            aEntry.system.SetTransform(transform);
            if (switchedOff)
            {
                SetEmitterFlags(aEntry.system, false);
            }
            aEntry.loadCount = aEntry.asset->GetLoadCount();
        }
    }

    void ParticleSystemComponent::OnCreate()
    {
        const Actor owner = GetActor();
        if (!owner.HasComponent<TransformComponent>())
        {
            return;
        }
        // Looks the component up on each call: the pool moves components.
        Scene* scene = owner.GetScene();
        const ActorID id = owner.GetID();
        owner.GetTransform()->GetCallbacks().Add([scene, id](CommonUtilities::Matrix4x4<float> aWorld) {
            if (ParticleSystemComponent* self = scene->GetPool<ParticleSystemComponent>().Find(id))
            {
                for (auto& [name, entry] : self->myEntries)
                {
                    entry.system.SetTransform(aWorld);
                }
            }
        });
    }

    void ParticleSystemComponent::Update(float aDeltaTime)
    {
        for (auto& [name, entry] : myEntries)
        {
            // Reloads run on the main thread between frames, as this does.
            if (entry.asset && entry.asset->GetLoadCount() != entry.loadCount)
            {
                FollowReload(entry);
            }
            if (entry.playing)
            {
                entry.system.Update(aDeltaTime);
            }
        }
    }

    void ParticleSystemComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        if (!aEntry.IsObject())
        {
            return;
        }
        const auto properties = aEntry.FindMember("Properties");
        if (properties == aEntry.MemberEnd() || !properties->value.IsArray())
        {
            return;
        }
        for (const JsonValue& record : properties->value.GetArray())
        {
            if (!record.IsObject())
            {
                continue;
            }
            const auto name = record.FindMember("Name");
            if (name == record.MemberEnd() || !name->value.IsString() || std::string_view(name->value.GetString()) != "ParticleType")
            {
                continue;
            }
            const auto value = record.FindMember("Value");
            if (value == record.MemberEnd() || !value->value.IsString())
            {
                fmt::print("Particle system: a \"ParticleType\" property without an asset name is skipped\n");
                continue;
            }
            const std::string_view assetName(value->value.GetString(), value->value.GetStringLength());
            std::shared_ptr<ParticleSystemAsset> asset = AssetManager::Get()->GetAsset<ParticleSystemAsset>(assetName);
            if (!asset)
            {
                fmt::print("Particle system: no particle system named \"{}\"\n", assetName);
                continue;
            }
            AddParticleSystem(assetName, asset);
        }
    }

    void ParticleSystemComponent::AddParticleSystem(std::string_view aName, const std::shared_ptr<ParticleSystemAsset>& aAsset)
    {
        if (!aAsset)
        {
            return;
        }
        Entry entry;
        entry.system = aAsset->GetParticleSystem();
        if (GetActor().HasComponent<TransformComponent>())
        {
            entry.system.SetTransform(GetActor().GetTransform()->GetLocalMatrix());
        }
        entry.playing = true;
        entry.asset = aAsset;
        entry.loadCount = aAsset->GetLoadCount();
        myEntries.insert_or_assign(std::string(aName), std::move(entry));
    }

    ParticleSystem* ParticleSystemComponent::FindParticleSystem(std::string_view aName)
    {
        const auto found = myEntries.find(aName);
        return found != myEntries.end() ? &found->second.system : nullptr;
    }

    bool ParticleSystemComponent::IsPlaying(std::string_view aName) const
    {
        const auto found = myEntries.find(aName);
        return found != myEntries.end() && found->second.playing;
    }

    void ParticleSystemComponent::Play(std::string_view aName)
    {
        const auto found = myEntries.find(aName);
        if (found != myEntries.end())
        {
            found->second.system.Restart();
            found->second.playing = true;
        }
    }

    void ParticleSystemComponent::Stop(std::string_view aName)
    {
        const auto found = myEntries.find(aName);
        if (found != myEntries.end())
        {
            SetEmitterFlags(found->second.system, false);
            found->second.system.Restart();
            found->second.playing = false;
        }
    }

    void ParticleSystemComponent::SetEmitting(std::string_view aName, bool aEmitting)
    {
        const auto found = myEntries.find(aName);
        if (found != myEntries.end())
        {
            SetEmitterFlags(found->second.system, aEmitting);
        }
    }

    void ParticleSystemComponent::SetAllEmitting(bool aEmitting)
    {
        for (auto& [name, entry] : myEntries)
        {
            SetEmitterFlags(entry.system, aEmitting);
        }
    }
}
