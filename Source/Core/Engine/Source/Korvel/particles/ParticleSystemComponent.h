#pragma once
#include <Korvel/ecs/Component.h>
#include <Korvel/particles/ParticleSystem.h>

#include <CommonUtilities/Hash.h>

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Korvel
{
    class ParticleSystemAsset;

    // Named particle systems on an actor: each a private copy of a
    // particle-system asset that follows the actor's transform and is
    // simulated while it is marked playing. The component keeps the asset,
    // and a copy whose asset reloads is made again from the new content.
    // Levels place it with "BP_Particlecomponent_C" (properties
    // "ParticleType" naming assets).
    class ParticleSystemComponent : public Component
    {
    public:
        struct Entry
        {
            ParticleSystem system;
            bool playing = false;
            std::shared_ptr<const ParticleSystemAsset> asset;
            // The asset's load count when the copy was made.
            uint64_t loadCount = 0;
        };
        using EntryMap = std::unordered_map<std::string, Entry, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

        // Remakes the copies whose assets reloaded, then steps the playing
        // systems.
        void Update(float aDeltaTime) override;
        // Makes the systems follow the actor's world matrix.
        void OnCreate() override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;
        const char* GetName() const override { return "Particle System"; }
        CommonUtilities::Vector3<int> GetColor() const override { return { 229, 191, 64 }; }

        // A copy of the asset's system at the actor's local matrix, stored
        // under aName (replacing one of that name) and playing. An empty
        // asset does nothing.
        void AddParticleSystem(std::string_view aName, const std::shared_ptr<ParticleSystemAsset>& aAsset);
        ParticleSystem* FindParticleSystem(std::string_view aName);
        bool IsPlaying(std::string_view aName) const;
        // Names the component does not have do nothing.
        void Play(std::string_view aName);
        // Switches emission off, rewinds the system and stops simulating it.
        void Stop(std::string_view aName);
        void SetEmitting(std::string_view aName, bool aEmitting);
        void SetAllEmitting(bool aEmitting);

        const EntryMap& GetEntries() const { return myEntries; }
        // The render gathering hands the systems themselves to the queue.
        EntryMap& GetEntries() { return myEntries; }

    private:
        EntryMap myEntries;
    };
}
