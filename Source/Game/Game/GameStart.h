#pragma once
// The game's start on an application that opened its window: the engine's
// script nodes and the game's services registered, then the splash
// cutscene queued, whose script leads to the menu and the levels.
namespace Korvel
{
	class Application;
}

void StartGame(Korvel::Application& aApplication);
