#include <Korvel/assets/CursorAsset.h>

#include <SDL.h>

namespace Korvel
{
	CursorAsset::~CursorAsset()
	{
		if (myCursor)
		{
			SDL_FreeCursor(myCursor);
		}
	}

	bool CursorAsset::Load(const std::filesystem::path& aPath)
	{
		if (SDL_Surface* surface = SDL_LoadBMP(aPath.string().c_str()))
		{
			if (SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0))
			{
				// Reloads run on the main thread, where the window sets its
				// cursor each frame; freeing the shown cursor makes SDL fall
				// back to its default until the window sets the new one.
				if (myCursor)
				{
					SDL_FreeCursor(myCursor);
				}
				myCursor = cursor;
			}
			SDL_FreeSurface(surface);
		}
		return myCursor != nullptr;
	}
}
