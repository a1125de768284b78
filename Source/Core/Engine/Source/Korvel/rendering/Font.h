#pragma once
// A glyph atlas with its metrics, loaded from "EngineAssets/Font": the JSON
// description "<name>.json" and the atlas "T_<name>.dds".
#include "Korvel/rendering/Texture.h"

#include <cstdint>
#include <unordered_map>

namespace Korvel
{
	// Plane bounds are in font units (y up) relative to the pen position on
	// the baseline; atlas bounds are normalised to the atlas size with y
	// measured from the atlas's bottom.
	struct Glyph
	{
		int32_t myCode = 0;
		float myAdvance = 0.0f;
		float myPlaneTop = 0.0f;
		float myPlaneLeft = 0.0f;
		float myPlaneBottom = 0.0f;
		float myPlaneRight = 0.0f;
		float myAtlasTop = 0.0f;
		float myAtlasLeft = 0.0f;
		float myAtlasBottom = 0.0f;
		float myAtlasRight = 0.0f;
	};
	static_assert(sizeof(Glyph) == 40);

	struct Font
	{
		float myLineHeight = 0.0f;
		float myAscender = 0.0f;
		float myDescender = 0.0f;
		// Keyed by the low 8 bits of the glyph's code; the first glyph of a key wins.
		std::unordered_map<uint8_t, Glyph> myGlyphs;
		Texture myAtlas;
	};
}
