#include <Korvel/assets/AssetManager.h>
#include <Korvel/core/Application.h>

#include "Game/GameStart.h"

#include <fmt/format.h>

#include <cstdio>

int main()
{
    // Every line reaches a log file or a pipe when it is printed, not when the
    // game quits (stdio buffers whole blocks when stdout is not a terminal).
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // The window stays black until the splash's first frame: say what is happening.
    fmt::print("Korvel is starting: loading shaders and the splash screen...\n");
    auto* application = new Korvel::Application();
    if (!application->GetStartupError().empty())
    {
        fmt::print("{}\n", application->GetStartupError());
        delete application;
        return 1;
    }
    Korvel::AssetManager::Get();
    StartGame(*application);
    application->Run();
    delete application;
    return 0;
}
