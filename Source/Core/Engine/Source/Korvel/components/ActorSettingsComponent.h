#pragma once
#include <Korvel/assets/GameData.h>
#include <Korvel/ecs/Component.h>

#include <memory>
#include <string>

namespace Korvel
{
    class GameDataAsset;

    // "UBP_ActorSettings_C": points an actor at one game-settings file
    // (property "SettingJsonName") and hands out its categories of tuning
    // values. Actors naming the same file share one loaded asset.
    class ActorSettingsComponent : public Component
    {
    public:
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        // The category's key-to-value map. Throws std::out_of_range ("invalid
        // unordered_map<K, T> key") when the file lacks the category; without
        // a settings file every category is empty, so strict key reads throw
        // the same and tolerant ones keep their defaults.
        const GameData::Category& GetSetting(const char* aCategory) const;

        const std::shared_ptr<GameDataAsset>& GetSettings() const { return mySettings; }
        const std::string& GetSettingsName() const { return mySettingsName; }
        // Gives the component a loaded asset directly (actors made in code).
        void SetSettings(std::shared_ptr<GameDataAsset> aSettings) { mySettings = std::move(aSettings); }

    private:
        std::shared_ptr<GameDataAsset> mySettings;
        std::string mySettingsName;
    };
}
