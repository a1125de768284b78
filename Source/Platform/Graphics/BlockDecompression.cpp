/*
 * Decodes BC1 to BC5 block-compressed surfaces into tightly packed 8-bit texels. KindOf maps a
 * format to a block kind and a signedness; IsBC1To5 and DecodedFormat use it to say whether a
 * format is handled and what it becomes. DecodeBlocks walks the blocks row by row, sends RGB
 * halves to DecodeColours and single 8-bit channels (BC3 alpha, BC4, BC5) to DecodeChannel, then
 * copies only the texels that fall inside the surface.
 */
#include "Platform/Graphics/BlockDecompression.h"

#include <algorithm>
#include <cstring>

namespace Gfx
{
	namespace
	{
		// The colour half of a BC1, BC2 or BC3 block: two RGB565 endpoints and
		// sixteen 2-bit indices. aThreeColours: BC1's mode with transparent
		// black when the first endpoint is not the larger.
		void DecodeColours(const uint8_t* aBlock, bool aBc1, uint8_t outRgba[16][4])
		{
			uint16_t c0 = 0, c1 = 0;
			std::memcpy(&c0, aBlock, 2);
			std::memcpy(&c1, aBlock + 2, 2);
			auto expand = [](uint16_t aColour, uint8_t outRgb[3]) {
				const uint32_t r = (aColour >> 11) & 31, g = (aColour >> 5) & 63, b = aColour & 31;
				// Bit replication fills the low bits so 0 and the maximum map to 0 and 255, e.g.
				// r=31 gives 248|7=255 and r=16 gives 128|4=132.
				outRgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
				outRgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
				outRgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
			};
			uint8_t palette[4][4] = {};
			expand(c0, palette[0]);
			expand(c1, palette[1]);
			palette[0][3] = palette[1][3] = 255;
			// BC2 and BC3 always use four colours; BC1 does only when c0 > c1, so equal endpoints
			// select the three-colour mode with transparent black.
			const bool fourColours = !aBc1 || c0 > c1;
			for (int i = 0; i < 3; ++i)
			{
				const uint32_t a = palette[0][i], b = palette[1][i];
				if (fourColours)
				{
					// Thirds rounded to nearest, e.g. a=255, b=0 gives (510+1)/3=170 and
					// (255+1)/3=85.
					palette[2][i] = static_cast<uint8_t>((2 * a + b + 1) / 3);
					palette[3][i] = static_cast<uint8_t>((a + 2 * b + 1) / 3);
				}
				else
				{
					palette[2][i] = static_cast<uint8_t>((a + b + 1) / 2);
					palette[3][i] = 0;
				}
			}
			palette[2][3] = 255;
			palette[3][3] = fourColours ? 255 : 0;
			uint32_t indices = 0;
			std::memcpy(&indices, aBlock + 4, 4);
			for (int t = 0; t < 16; ++t)
				std::memcpy(outRgba[t], palette[(indices >> (2 * t)) & 3], 4);
		}

		// A BC3 alpha, BC4 or BC5 channel block: two endpoints and sixteen
		// 3-bit indices. Signed blocks hold -127..127 (-128 reads as -127).
		void DecodeChannel(const uint8_t* aBlock, bool aSigned, int outValues[16])
		{
			int e0 = aBlock[0], e1 = aBlock[1];
			if (aSigned)
			{
				// The int8_t cast reads the byte as two's complement, and max clamps -128 to -127.
				e0 = std::max(-127, static_cast<int>(static_cast<int8_t>(aBlock[0])));
				e1 = std::max(-127, static_cast<int>(static_cast<int8_t>(aBlock[1])));
			}
			int palette[8] = { e0, e1 };
			// Interpolated values round to nearest, halves away from zero.
			auto mix = [](int aA, int aB, int aWeightA, int aWeightB, int aSum) {
				const int value = aA * aWeightA + aB * aWeightB;
				// Example with aSum 7: value -10 gives -((10+3)/7) = -1, value 11 gives (11+3)/7 =
				// 2.
				return value >= 0 ? (value + aSum / 2) / aSum : -((-value + aSum / 2) / aSum);
			};
			if (e0 > e1)
			{
				// Eight-value mode: palette[i+1] weights e0 by 7-i and e1 by i, e.g. e0=255, e1=0,
				// i=1 gives (1530+3)/7=219.
				for (int i = 1; i < 7; ++i)
					palette[i + 1] = mix(e0, e1, 7 - i, i, 7);
			}
			else
			{
				for (int i = 1; i < 5; ++i)
					palette[i + 1] = mix(e0, e1, 5 - i, i, 5);
				// Six-value mode: the last two entries are fixed at the range's ends instead of
				// interpolated.
				palette[6] = aSigned ? -127 : 0;
				palette[7] = aSigned ? 127 : 255;
			}
			uint64_t indices = 0;
			// The 48 index bits are assembled little-endian from bytes 2 to 7, three bits per
			// texel.
			for (int i = 0; i < 6; ++i)
				indices |= static_cast<uint64_t>(aBlock[2 + i]) << (8 * i);
			for (int t = 0; t < 16; ++t)
				outValues[t] = palette[(indices >> (3 * t)) & 7];
		}

		enum class Kind { Bc1, Bc2, Bc3, Bc4, Bc5 };

		bool KindOf(Format aFormat, Kind& outKind, bool& outSigned)
		{
			// Only the BC4 and BC5 Snorm variants decode as signed.
			outSigned = aFormat == Format::BC4_Snorm || aFormat == Format::BC5_Snorm;
			switch (aFormat)
			{
			case Format::BC1_Typeless: case Format::BC1_Unorm: case Format::BC1_Unorm_Srgb: outKind = Kind::Bc1; return true;
			case Format::BC2_Typeless: case Format::BC2_Unorm: case Format::BC2_Unorm_Srgb: outKind = Kind::Bc2; return true;
			case Format::BC3_Typeless: case Format::BC3_Unorm: case Format::BC3_Unorm_Srgb: outKind = Kind::Bc3; return true;
			case Format::BC4_Typeless: case Format::BC4_Unorm: case Format::BC4_Snorm: outKind = Kind::Bc4; return true;
			case Format::BC5_Typeless: case Format::BC5_Unorm: case Format::BC5_Snorm: outKind = Kind::Bc5; return true;
			default: return false;
			}
		}
	}

	bool IsBC1To5(Format aFormat)
	{
		Kind kind;
		bool isSigned = false;
		return KindOf(aFormat, kind, isSigned);
	}

	Format DecodedFormat(Format aFormat)
	{
		switch (aFormat)
		{
		case Format::BC1_Unorm_Srgb: case Format::BC2_Unorm_Srgb: case Format::BC3_Unorm_Srgb: return Format::R8G8B8A8_Unorm_Srgb;
		case Format::BC4_Typeless: case Format::BC4_Unorm: return Format::R8_Unorm;
		case Format::BC4_Snorm: return Format::R8_Snorm;
		case Format::BC5_Typeless: case Format::BC5_Unorm: return Format::R8G8_Unorm;
		case Format::BC5_Snorm: return Format::R8G8_Snorm;
		// Typeless and plain Unorm BC1 to BC3 reach this default and become R8G8B8A8_Unorm;
		// formats that are not BC1 to BC5 come back unchanged.
		default: return IsBC1To5(aFormat) ? Format::R8G8B8A8_Unorm : aFormat;
		}
	}

	void DecodeBlocks(Format aFormat, uint32_t aWidth, uint32_t aHeight, const uint8_t* aBlocks, uint8_t* outTexels)
	{
		Kind kind;
		bool isSigned = false;
		if (!KindOf(aFormat, kind, isSigned))
			return;
		const uint32_t blockBytes = kind == Kind::Bc1 || kind == Kind::Bc4 ? 8 : 16;
		const uint32_t channels = kind == Kind::Bc4 ? 1 : kind == Kind::Bc5 ? 2 : 4;
		// Block counts round up, e.g. width 5 needs 2 blocks across; a zero size still visits one
		// block but writes nothing.
		const uint32_t across = std::max(1u, (aWidth + 3) / 4), down = std::max(1u, (aHeight + 3) / 4);
		for (uint32_t by = 0; by < down; ++by)
			for (uint32_t bx = 0; bx < across; ++bx)
			{
				const uint8_t* block = aBlocks + (static_cast<size_t>(by) * across + bx) * blockBytes;
				uint8_t texels[16][4] = {};
				if (kind == Kind::Bc1 || kind == Kind::Bc2 || kind == Kind::Bc3)
				{
					// BC2 and BC3 keep colours in the second 8 bytes and pass aBc1 false, which
					// forces four-colour mode.
					DecodeColours(block + (kind == Kind::Bc1 ? 0 : 8), kind == Kind::Bc1, texels);
					if (kind == Kind::Bc2)
						for (int t = 0; t < 16; ++t)
							texels[t][3] = static_cast<uint8_t>(((block[t / 2] >> (4 * (t % 2))) & 15) * 17);
					else if (kind == Kind::Bc3)
					{
						int alpha[16];
						DecodeChannel(block, false, alpha);
						for (int t = 0; t < 16; ++t)
							texels[t][3] = static_cast<uint8_t>(alpha[t]);
					}
				}
				else
				{
					for (uint32_t c = 0; c < channels; ++c)
					{
						int values[16];
						// BC5's second channel starts at byte 8; signed results keep their two's
						// complement bits when narrowed, e.g. -127 becomes 0x81.
						DecodeChannel(block + 8 * c, isSigned, values);
						for (int t = 0; t < 16; ++t)
							texels[t][c] = static_cast<uint8_t>(values[t]);
					}
				}
				for (uint32_t t = 0; t < 16; ++t)
				{
					const uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
					// Texels of edge blocks beyond the surface are dropped, so the output is
					// exactly aWidth x aHeight.
					if (x < aWidth && y < aHeight)
						std::memcpy(outTexels + (static_cast<size_t>(y) * aWidth + x) * channels, texels[t], channels);
				}
			}
	}
}
