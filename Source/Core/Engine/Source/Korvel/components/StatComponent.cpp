/*
 * Keeps an actor's named float statistics and applies their standing rules each frame. OnCreate
 * fills the map from a fixed default table and registers a save closure and a restore closure on
 * the actor's SaveDataComponent. Each closure holds only the actor handle and looks both
 * components up again through the scene when it runs. GetStat throws for a name it does not know,
 * while SetStat, ModifyStat and MultiplyStat ignore it, so the default table is the complete set
 * of names. A ModifyStat on "Health" is dropped while "Immune" is at least 1.
 */
#include <Korvel/components/StatComponent.h>

#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>

#include <stdexcept>

namespace Korvel
{
    namespace
    {
        StatComponent* FindStats(const Actor& aActor)
        {
            // Null when the actor has no scene or its StatComponent pool holds no entry for the
            // actor's ID.
            return aActor.GetScene() != nullptr ? aActor.GetScene()->GetPool<StatComponent>().Find(aActor.GetID()) : nullptr;
        }
    }

    const std::vector<std::pair<const char*, float>>& StatComponent::GetDefaults()
    {
        // Built once, on the first call, and shared by every component afterwards.
        static const std::vector<std::pair<const char*, float>> defaults{
            { "Health", 100.0f },
            { "MaxHealth", 100.0f },
            { "HealthIncrease", 100.0f },
            { "Unkill", 0.0f },
            { "Immune", 0.0f },
            { "Mana", 100.0f },
            { "MaxMana", 100.0f },
            { "ManaIncrease", 100.0f },
            { "DamageMultiplier", 1.0f },
            { "DamageMultiplierTotal", 1.0f },
            { "SpeedMultiplier", 1.0f },
            { "SpeedMultiplierTotal", 1.0f },
            { "MaxSpeed", 800.0f },
            { "MaxForce", 1000.0f },
            { "XP", 0.0f },
            { "Level", 1.0f },
            { "LevelPercentage", 1.25f },
            { "LevelCap", 100.0f },
            { "XPOnKill", 0.0f },
            { "AlertRange", 2000.0f },
            { "FleeRange", 2000.0f },
            { "SingleTargetRange", 10.0f },
            { "AoERange", 10.0f },
        };
        return defaults;
    }

    void StatComponent::OnCreate()
    {
        for (const auto& [name, value] : GetDefaults())
        {
            // emplace leaves a name that is already present unchanged, so a value set before
            // OnCreate keeps that value.
            myStats.emplace(name, value);
        }

        // The entries find the component again through the actor: pools move components.
        SaveDataComponent* saveData = GetActor().GetOrAddComponent<SaveDataComponent>();
        const Actor owner = GetActor();
        saveData->GetSaveList().Add([owner]() {
            StatComponent* stats = FindStats(owner);
            SaveDataComponent* store = owner.GetScene()->GetPool<SaveDataComponent>().Find(owner.GetID());
            if (stats == nullptr || store == nullptr)
            {
                return;
            }
            // Copies every statistic currently in the map, so the checkpoint records the values at
            // the moment of saving.
            auto* snapshot = new StatSnapshot();
            snapshot->reserve(stats->myStats.size());
            for (const auto& [name, value] : stats->myStats)
            {
                snapshot->emplace_back(name, value);
            }
            // Stored under StatComponent's type ID, so the store holds one snapshot for this
            // component type.
            store->SetSnapshot(GetComponentTypeID<StatComponent>(), snapshot);
        });
        saveData->GetRestoreList().Add([owner]() {
            StatComponent* stats = FindStats(owner);
            SaveDataComponent* store = owner.GetScene()->GetPool<SaveDataComponent>().Find(owner.GetID());
            if (stats == nullptr || store == nullptr)
            {
                return;
            }
            // Without a snapshot the current values stay, and only the refill below applies.
            if (const StatSnapshot* snapshot = store->FindSnapshot<StatSnapshot>(GetComponentTypeID<StatComponent>()))
            {
                for (const auto& [name, value] : *snapshot)
                {
                    stats->SetStat(name, value);
                }
            }
            // After any restore, health and mana are filled to their maxima, whatever the snapshot
            // held for them.
            stats->SetStat("Health", stats->GetStat("MaxHealth"));
            stats->SetStat("Mana", stats->GetStat("MaxMana"));
        });
    }

    void StatComponent::Update(float /*aDeltaTime*/)
    {
        // Runs before the clamps, so an unkillable actor starts each frame full.
        if (GetStat("Unkill") > 0.0f)
        {
            SetStat("Health", GetStat("MaxHealth"));
            SetStat("Mana", GetStat("MaxMana"));
        }
        if (GetStat("Health") > GetStat("MaxHealth"))
        {
            SetStat("Health", GetStat("MaxHealth"));
        }
        if (GetStat("Mana") > GetStat("MaxMana"))
        {
            SetStat("Mana", GetStat("MaxMana"));
        }
        // Strictly greater: XP equal to the cap does not level up. With the defaults and XP 150,
        // one level-up gives Level 2, XP 50, LevelCap 125, MaxHealth 200 and Health 300, which the
        // clamp on the next frame brings back to 200.
        if (GetStat("XP") > GetStat("LevelCap"))
        {
            // Health and mana end above their new maxima; the next frame clamps them.
            ModifyStat("Level", 1.0f);
            ModifyStat("XP", -GetStat("LevelCap"));
            // The cap grows geometrically. With LevelPercentage 1.25 it goes 100, 125, 156.25.
            MultiplyStat("LevelCap", GetStat("LevelPercentage"));
            ModifyStat("MaxHealth", GetStat("HealthIncrease"));
            // Adds the new maximum, not the increase. ModifyStat drops this while "Immune" is at
            // least 1.
            ModifyStat("Health", GetStat("MaxHealth"));
            ModifyStat("MaxMana", GetStat("ManaIncrease"));
            ModifyStat("Mana", GetStat("MaxMana"));
            // Compounds each level: a DamageMultiplier of 1.1 gives a total of 1.21 after two
            // level-ups.
            MultiplyStat("DamageMultiplierTotal", GetStat("DamageMultiplier"));
            MultiplyStat("SpeedMultiplierTotal", GetStat("SpeedMultiplier"));
        }
        // Read after every rule above, so a health of exactly 0 counts as dead.
        myIsAlive = GetStat("Health") > 0.0f;
    }

    float StatComponent::GetStat(const std::string& aName) const
    {
        const auto found = myStats.find(aName);
        if (found == myStats.end())
        {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        return found->second;
    }

    bool StatComponent::HasStat(const std::string& aName) const
    {
        return myStats.find(aName) != myStats.end();
    }

    void StatComponent::SetStat(const std::string& aName, float aValue)
    {
        const auto found = myStats.find(aName);
        if (found != myStats.end())
        {
            found->second = aValue;
        }
    }

    void StatComponent::ModifyStat(const std::string& aName, float aDelta)
    {
        const auto found = myStats.find(aName);
        if (found == myStats.end())
        {
            return;
        }
        // Only ModifyStat checks immunity: SetStat, which the refills and clamps use, still
        // changes "Health".
        if (aName == "Health")
        {
            const auto immune = myStats.find("Immune");
            // A value below 1, such as 0.5, does not block the change.
            if (immune != myStats.end() && immune->second >= 1.0f)
            {
                return;
            }
        }
        found->second += aDelta;
    }

    void StatComponent::MultiplyStat(const std::string& aName, float aFactor)
    {
        const auto found = myStats.find(aName);
        if (found != myStats.end())
        {
            found->second *= aFactor;
        }
    }
}
