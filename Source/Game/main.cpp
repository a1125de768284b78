#include <Korvel/assets/AssetManager.h>
#include <Korvel/core/Application.h>

#include "Game/GameStart.h"

#include <fmt/format.h>

#include <cstdio>

int main()
{
    // The window stays black until the splash's first frame: say what is happening.
    fmt::print("Korvel is starting: loading shaders and the splash screen...\n");
    std::fflush(stdout);
    auto* application = new Korvel::Application();
    if (!application->GetStartupError().empty())
    {
        fmt::print("{}\n", application->GetStartupError());
        std::fflush(stdout);
        delete application;
        return 1;
    }
    Korvel::AssetManager::Get();
    StartGame(*application);
    application->Run();
    delete application;
    return 0;
}
