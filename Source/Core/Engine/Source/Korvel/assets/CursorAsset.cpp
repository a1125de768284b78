#include <Korvel/assets/CursorAsset.h>

#include <Korvel/assets/CursorBitmap.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/core/Utilities.h>

#include <SDL.h>
#include <fmt/core.h>

#include <string>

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
		std::string bytes;
		std::string reason = "the file cannot be read";
		SDL_Surface* surface = ReadWholeFile(aPath, bytes) ? LoadCursorBitmap(bytes, reason) : nullptr;
		if (!surface)
		{
			// A reload keeps the earlier cursor.
			ReportLoadFault(reason, fmt::format("Cursor \"{}\" not read: {}", myName, reason));
			return false;
		}
		SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
		SDL_FreeSurface(surface);
		if (!cursor)
		{
			NoteLoadFault(fmt::format("SDL cannot make a cursor of it: {}", SDL_GetError()));
			return false;
		}
		// Reloads run on the main thread, where the window sets its cursor
		// each frame; freeing the shown cursor makes SDL fall back to its
		// default until the window sets the new one.
		if (myCursor)
		{
			SDL_FreeCursor(myCursor);
		}
		myCursor = cursor;
		return true;
	}
}
