#include <Korvel/assets/AssetManager.h>
#include <Korvel/core/Application.h>

#include <fmt/format.h>

#include <cstdio>

int main()
{
    auto* application = new Korvel::Application();
    if (!application->GetStartupError().empty())
    {
        fmt::print("{}\n", application->GetStartupError());
        std::fflush(stdout);
        delete application;
        return 1;
    }
    Korvel::AssetManager::Get();
    application->Init();

    // The splash screen (the script "VS_SplashScreen" and the video
    // "SplashScreenVideo" on a cutscene layer) is queued here once cutscene
    // layers are part of the engine; until then the loop runs without layers.

    application->Run();
    delete application;
    return 0;
}
