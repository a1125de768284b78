/*
 * Gives ECS tests a component type that appends one line per lifecycle hook to a single
 * process-wide log, plus a counter over that log. Each tag letter makes a separate component type
 * from the same template, so two kinds can sit on one actor and their hooks stay apart in the log.
 * Nothing in this file clears the log.
 */
#pragma once

#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/Scene.h>

#include <string>
#include <vector>

// Hook calls recorded as "<tag>:<hook>:<actor id>", in order.
inline std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

template <char Tag>
class RecordingComponent : public Korvel::Component
{
public:
    void Update(float) override { Record("Update"); }
    void LateUpdate(float) override { Record("LateUpdate"); }
    void PostUpdate(float) override { Record("PostUpdate"); }
    void OnCreate() override { Record("OnCreate"); }
    void OnStart() override { Record("OnStart"); }
    void LoadLevelSettings(const Korvel::JsonDocument&) override { Record("LoadLevelSettings"); }

    int myValue = 0;

private:
    void Record(const char* aHook) const
    {
        HookLog().push_back(std::string(1, Tag) + ":" + aHook + ":" + std::to_string(GetActor().GetID()));
    }
};

using CompA = RecordingComponent<'A'>;
using CompB = RecordingComponent<'B'>;

// Counts exact whole-string matches only, so tag, hook and actor id must all agree; an entry with
// no matches gives 0.
inline int CountHooks(const std::string& aEntry)
{
    int count = 0;
    for (const std::string& entry : HookLog())
    {
        count += entry == aEntry ? 1 : 0;
    }
    return count;
}
