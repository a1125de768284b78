/*
 * Reads a settings-file name from the level entry, fetches that file through the AssetManager on
 * each Deserialize, and serves its categories, falling back to one shared empty category when no
 * file was found.
 */
#include <Korvel/components/ActorSettingsComponent.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/components/LevelProperties.h>

#include <fmt/core.h>

namespace Korvel
{
    void ActorSettingsComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& /*aTransform*/)
    {
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            if (aName == "SettingJsonName")
            {
                LevelProperties::ReadString(aValue, mySettingsName, "Actor settings", aName);
            }
        });
        mySettings = AssetManager::Get()->GetAsset<GameDataAsset>(mySettingsName);
        // A missing file is reported rather than thrown, so loading the level carries on.
        if (!mySettings)
        {
            fmt::print("Actor settings: no game-settings file named \"{}\"; its categories read as empty\n", mySettingsName);
        }
    }

    const GameData::Category& ActorSettingsComponent::GetSetting(const char* aCategory) const
    {
        if (!mySettings)
        {
            // A function-local static shared by every component, so the returned reference stays
            // valid.
            static const GameData::Category theEmptyCategory;
            return theEmptyCategory;
        }
        return mySettings->GetData().Get(aCategory);
    }
}
