#include "Game/GameStart.h"

#include "Game/GameLayer.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/core/Application.h>
#include <Korvel/layers/CutsceneLayer.h>

void StartGame(Korvel::Application& aApplication)
{
	aApplication.Init();
	// Before any script graph runs: the level nodes make game layers.
	RegisterGameServices();

	// The splash screen: its script decides what follows (menus, the first
	// level). Missing splash assets give a layer that plays nothing.
	auto splashScript = Korvel::AssetManager::Get()->GetAsset<Korvel::ScriptAsset>("VS_SplashScreen");
	auto splashVideo = Korvel::AssetManager::Get()->GetAsset<Korvel::VideoAsset>("SplashScreenVideo");
	aApplication.PushLayer<Korvel::CutsceneLayer>(splashVideo, splashScript);
}
