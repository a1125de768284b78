/*
 * Looks up an AI actor's settings through the ActorSettingsComponent pool of its scene and reads
 * required floats, reporting each missing one once. The report set is shared by all threads, so
 * only the lookup-and-insert is locked, and the print happens after the lock is released.
 */
#include <Korvel/ai/AISettings.h>

#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/ecs/Scene.h>

#include <fmt/core.h>

#include <mutex>
#include <set>
#include <string>
#include <tuple>

namespace Korvel
{
    namespace
    {
        const ActorSettingsComponent* FindSettingsComponent(const Actor& aActor)
        {
            Scene* scene = aActor.GetScene();
            // An actor without a scene has no pool to search and is treated as having no settings.
            return scene != nullptr ? scene->GetPool<ActorSettingsComponent>().Find(aActor.GetID()) : nullptr;
        }

        // Settings are read on level loader threads (start hooks) and on the
        // main thread.
        std::mutex sReportedMutex;
        std::set<std::tuple<std::string, std::string, std::string>, std::less<>> sReported;

        void ReportMissing(const Actor& aActor, std::string_view aCategory, std::string_view aKey, float aDefault)
        {
            const ActorSettingsComponent* settings = FindSettingsComponent(aActor);
            std::string file;
            if (settings == nullptr)
            {
                file = "(no actor settings)";
            }
            else if (!settings->GetSettings())
            {
                file = "(no settings file)";
            }
            else
            {
                file = std::string(settings->GetSettings()->GetName());
            }
            {
                std::lock_guard lock(sReportedMutex);
                // emplace returns false when the triple is already present, so a repeat of the
                // same file, category and key returns before printing. Actors that share a
                // settings file share one report.
                if (!sReported.emplace(file, std::string(aCategory), std::string(aKey)).second)
                {
                    return;
                }
            }
            fmt::print("AI settings {}: no float \"{}\"/\"{}\"; {} is used\n", file, aCategory, aKey, aDefault);
        }
    }

    const GameData* FindActorGameData(const Actor& aActor)
    {
        const ActorSettingsComponent* settings = FindSettingsComponent(aActor);
        if (settings == nullptr || !settings->GetSettings())
        {
            return nullptr;
        }
        return &settings->GetSettings()->GetData();
    }

    float GetRequiredActorSetting(const Actor& aActor, std::string_view aCategory, std::string_view aKey, float aDefault)
    {
        float value = aDefault;
        if (!TryGetActorSetting(aActor, aCategory, aKey, value))
        {
            ReportMissing(aActor, aCategory, aKey, aDefault);
            return aDefault;
        }
        return value;
    }
}
