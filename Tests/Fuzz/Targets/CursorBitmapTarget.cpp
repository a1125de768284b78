// Cursor bitmaps: our header check, then SDL's BMP reader.
#include "../FuzzTarget.h"

#include <Korvel/assets/CursorBitmap.h>

#include <SDL.h>

#include <string>

KORVEL_FUZZ_TARGET(CursorBitmap, .bytesPerInputByte = 16)
{
	std::string reason;
	if (SDL_Surface* surface = Korvel::LoadCursorBitmap(aInput, reason))
	{
		SDL_FreeSurface(surface);
	}
}
