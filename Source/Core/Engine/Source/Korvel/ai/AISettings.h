#pragma once

#include <Korvel/assets/GameData.h>
#include <Korvel/ecs/Actor.h>

#include <string_view>

namespace Korvel
{
    // Tuning values of AI actors come from the game-data file their
    // ActorSettingsComponent names ("_GameSettings" files).

    // The actor's game data; null when it has no settings component or its
    // settings name no file.
    const GameData* FindActorGameData(const Actor& aActor);

    // A value the reader can do without: false (aOut untouched) when the
    // actor has no settings, or they lack the category or key, or the value
    // is of another kind.
    template <typename T>
    bool TryGetActorSetting(const Actor& aActor, std::string_view aCategory, std::string_view aKey, T& aOut)
    {
        const GameData* data = FindActorGameData(aActor);
        return data != nullptr && data->TryGet(aCategory, aKey, aOut);
    }

    // A float every reader of it needs. When it cannot be read, aDefault is
    // used and one line on stdout names the settings file, category and key
    // (once per file, category and key for the whole run), so an incomplete
    // settings file neither stops the game nor floods the output.
    float GetRequiredActorSetting(const Actor& aActor, std::string_view aCategory, std::string_view aKey, float aDefault);
}
