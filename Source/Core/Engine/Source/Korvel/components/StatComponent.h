#pragma once
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Hash.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvel
{
    // What the level-start checkpoint keeps of an actor's statistics.
    using StatSnapshot = std::vector<std::pair<std::string, float>>;

    // An actor's named statistics (health, mana, multipliers, experience and
    // level, ranges) and their standing rules, applied every frame: refill
    // while unkillable, clamp to the maxima, one level-up per frame while the
    // experience is above the cap. The level loader adds one beside every
    // animated mesh. Names are compared exactly.
    class StatComponent : public Component
    {
    public:
        using StatMap = std::unordered_map<std::string, float, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

        // Fills the default table and registers the save-data entries.
        void OnCreate() override;
        void Update(float aDeltaTime) override;

        // Throws std::out_of_range ("invalid unordered_map<K, T> key") for an unknown name.
        float GetStat(const std::string& aName) const;
        bool HasStat(const std::string& aName) const;
        // Unknown names are ignored: nothing creates a statistic.
        void SetStat(const std::string& aName, float aValue);
        // A change of "Health" is ignored while "Immune" is at least 1.
        void ModifyStat(const std::string& aName, float aDelta);
        void MultiplyStat(const std::string& aName, float aFactor);
        bool IsAlive() const { return myIsAlive; }

        const StatMap& GetStats() const { return myStats; }

        // The 23 statistics every component starts with, in insertion order.
        static const std::vector<std::pair<const char*, float>>& GetDefaults();

    private:
        StatMap myStats;
        bool myIsAlive = true;
    };
}
