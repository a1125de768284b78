// The renderer as the application starts it, on a hidden 1280 x 720 window
// over the repository's asset folder; started once per program.
#pragma once

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>

#include <cstdlib>

namespace KorvelBenchmark
{
	// Null when there is no GL 4.5 device (and on every later call then).
	inline Korvel::Renderer* StartHiddenRenderer()
	{
		static const bool started = []
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
				return false;
			SDL_Window* window = SDL_CreateWindow("benchmark", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			if (window == nullptr)
				return false;
			Korvel::SetAssetRoot(KORVEL_SOURCE_DIR "/Assets");
			Korvel::AssetManager::Get()->Init();
			Korvel::Renderer::Create();
			return Korvel::Renderer::Get()->Init(window);
		}();
		return started ? Korvel::Renderer::Get() : nullptr;
	}
}
