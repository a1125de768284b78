#pragma once
// BC1 to BC5 blocks decoded to plain texels. GL drivers may refuse these
// formats for volume textures (Mesa does), so volumes of them are stored
// decoded; the texture keeps its block-compressed format everywhere else.
#include "Platform/Graphics/Format.h"

#include <cstdint>

namespace Gfx
{
	// BC1, BC2, BC3, BC4 and BC5 in any variant.
	bool IsBC1To5(Format aFormat);

	// What the blocks decode to: R8G8B8A8 (sRGB kept) for BC1 to BC3, R8 and
	// R8G8 (unsigned or signed as the blocks are) for BC4 and BC5.
	Format DecodedFormat(Format aFormat);

	// Decodes one surface of aWidth x aHeight texels from its tightly packed
	// rows of 4x4 blocks into tightly packed texels of DecodedFormat.
	void DecodeBlocks(Format aFormat, uint32_t aWidth, uint32_t aHeight, const uint8_t* aBlocks, uint8_t* outTexels);
}
