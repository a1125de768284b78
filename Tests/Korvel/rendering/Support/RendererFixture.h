#pragma once
// A test fixture that starts the renderer afresh for each case, as the
// application does, on a hidden window of Width x Height over the
// repository's assets, and takes it all down again after the case. Suites
// whose cases only read the renderer should share one start-up instead (see
// the frame tests).
#include "RendererStartup.h"

#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <gtest/gtest.h>

namespace KorvelTest
{
	template <int Width, int Height>
	class RendererFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
			myWindow = SDL_CreateWindow("renderer test", 0, 0, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			StartAssetManager();
			Korvel::Renderer::Create();
			ASSERT_TRUE(Korvel::Renderer::Get()->Init(myWindow)) << Gfx::LastError();
		}

		void TearDown() override
		{
			Korvel::Renderer::Destroy();
			StopAssetManager();
			if (myWindow)
				SDL_DestroyWindow(myWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		SDL_Window* myWindow = nullptr;
	};
}
