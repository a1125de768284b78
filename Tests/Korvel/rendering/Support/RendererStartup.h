#pragma once
// Starts the renderer the way the application does: the asset root set, the
// asset manager up (the renderer fetches its built-in shaders through it),
// then the renderer on a hidden window. Header-only so any renderer test can
// include it.
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>

#include <filesystem>
#include <string>

namespace KorvelTest
{
	inline const std::filesystem::path RepositoryAssets = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets";

	// Sets the asset root and brings the asset manager up over it.
	inline void StartAssetManager(const std::filesystem::path& aRoot = RepositoryAssets)
	{
		Korvel::SetAssetRoot(aRoot.string());
		Korvel::AssetManager::Get()->Init();
	}

	inline void StopAssetManager()
	{
		Korvel::AssetManager::Destroy();
		Korvel::SetAssetRoot("");
	}

	// A hidden GL window with SDL's video subsystem; closed in reverse.
	class RendererWindow
	{
	public:
		RendererWindow(int aWidth, int aHeight)
		{
			if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
				myWindow = SDL_CreateWindow("renderer test", 0, 0, aWidth, aHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		}
		~RendererWindow()
		{
			if (myWindow)
				SDL_DestroyWindow(myWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
		RendererWindow(const RendererWindow&) = delete;
		RendererWindow& operator=(const RendererWindow&) = delete;

		SDL_Window* Get() const { return myWindow; }

	private:
		SDL_Window* myWindow = nullptr;
	};
}
