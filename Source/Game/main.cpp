#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/core/Application.h>
#include <Korvel/layers/CutsceneLayer.h>

#include "Game/GameLayer.h"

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
    // Before any script graph runs: the level nodes make game layers.
    RegisterGameServices();

    // The splash screen: its script decides what follows (menus, the first
    // level). Missing splash assets give a layer that plays nothing.
    auto splashScript = Korvel::AssetManager::Get()->GetAsset<Korvel::ScriptAsset>("VS_SplashScreen");
    auto splashVideo = Korvel::AssetManager::Get()->GetAsset<Korvel::VideoAsset>("SplashScreenVideo");
    application->PushLayer<Korvel::CutsceneLayer>(splashVideo, splashScript);

    application->Run();
    delete application;
    return 0;
}
