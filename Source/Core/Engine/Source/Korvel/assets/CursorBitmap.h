#pragma once
// Cursor bitmaps are read by SDL, which allocates the picture its header
// names before it looks at the pixels. The header is checked here first, so
// a small file cannot ask for a huge picture.
#include <string>
#include <string_view>

struct SDL_Surface;

namespace Korvel
{
	// Neither side of a cursor may exceed this (the largest cursor common
	// platforms show).
	inline constexpr int theMaxCursorSize = 256;

	// True when aBytes start like a BMP file whose picture fits the cursor
	// limit and whose pixel data the file holds; otherwise false with the
	// reason in aReason.
	bool CheckCursorBitmap(std::string_view aBytes, std::string& aReason);

	// The checked bitmap as an SDL surface (free it with SDL_FreeSurface);
	// null with aReason set when the check or SDL refuses it.
	SDL_Surface* LoadCursorBitmap(std::string_view aBytes, std::string& aReason);
}
