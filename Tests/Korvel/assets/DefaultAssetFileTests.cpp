#include "AssetTestSupport.h"

#include <Korvel/assets/CursorAsset.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace
{
	const std::filesystem::path theAssets = KORVEL_SOURCE_DIR "/Assets";

	// Reads one RGBA pixel of a surface whatever its pixel format.
	SDL_Color PixelAt(SDL_Surface* aSurface, int aX, int aY)
	{
		const auto* row = static_cast<const Uint8*>(aSurface->pixels) + aY * aSurface->pitch;
		Uint32 value = 0;
		std::memcpy(&value, row + aX * aSurface->format->BytesPerPixel, aSurface->format->BytesPerPixel);
		SDL_Color color{};
		SDL_GetRGBA(value, aSurface->format, &color.r, &color.g, &color.b, &color.a);
		return color;
	}

	TEST(DefaultAssetFiles, CursorBitmapsLoadWithAlphaAndAPointAtTheTopLeft)
	{
		for (const char* name : {"T_S_Cursor_C", "T_S_GamepadCursor_C"})
		{
			const std::filesystem::path path = theAssets / "EngineAssets/Cursors" / (std::string(name) + ".bmp");
			SDL_Surface* surface = SDL_LoadBMP(path.string().c_str());
			ASSERT_NE(surface, nullptr) << name << ": " << SDL_GetError();
			EXPECT_EQ(surface->w, 32);
			EXPECT_EQ(surface->h, 32);
			EXPECT_EQ(PixelAt(surface, 31, 31).a, 0) << name << " corner is see-through";
			SDL_FreeSurface(surface);
		}
		SDL_Surface* arrow = SDL_LoadBMP((theAssets / "EngineAssets/Cursors/T_S_Cursor_C.bmp").string().c_str());
		ASSERT_NE(arrow, nullptr);
		const SDL_Color tip = PixelAt(arrow, 0, 0);
		EXPECT_EQ(tip.a, 255) << "the hot spot is the arrow's tip";
		EXPECT_EQ(tip.r, 0);
		SDL_FreeSurface(arrow);
	}

	TEST(DefaultAssetFiles, TexturesAreUncompressedDdsFiles)
	{
		struct Case
		{
			const char* name;
			std::size_t faces;
		};
		for (const Case& c : {Case{"T_Default_C", 1}, Case{"T_Default_FX", 1}, Case{"T_Default_M", 1}, Case{"T_Default_N", 1}, Case{"T_CM_Default", 6}})
		{
			const std::filesystem::path path = theAssets / "EngineAssets/Textures" / (std::string(c.name) + ".dds");
			std::ifstream file(path, std::ios::binary);
			const std::string bytes(std::istreambuf_iterator<char>(file), {});
			// Magic, 124-byte header, 20-byte extension header, 4x4 RGBA8 faces.
			ASSERT_EQ(bytes.size(), 4 + 124 + 20 + c.faces * 4 * 4 * 4) << c.name;
			EXPECT_EQ(bytes.substr(0, 4), "DDS ");
			EXPECT_EQ(bytes.substr(84, 4), "DX10");
		}
	}

	TEST(CursorAsset, ABitmapThatCannotBeReadIsRefused)
	{
		KorvelTest::TempAssetFolder folder;
		const auto path = folder.Write("T_Bad.bmp", "not a bitmap");
		Korvel::CursorAsset cursor;
		EXPECT_FALSE(cursor.Load(path));
		EXPECT_FALSE(cursor.Load(folder.Root() / "missing.bmp"));
		EXPECT_EQ(cursor.GetCursor(), nullptr);
	}

	// A BMP header of width, height and bits per pixel, then aPixelBytes of
	// pixel data (BITMAPINFOHEADER, uncompressed unless aCompression says).
	std::string Bitmap(int32_t aWidth, int32_t aHeight, uint16_t aBits, size_t aPixelBytes, uint32_t aCompression = 0)
	{
		std::string out(54, '\0');
		auto put32 = [&out](size_t aAt, uint32_t aValue) { std::memcpy(&out[aAt], &aValue, 4); };
		out[0] = 'B';
		out[1] = 'M';
		put32(2, static_cast<uint32_t>(54 + aPixelBytes));
		put32(10, 54);
		put32(14, 40);
		put32(18, static_cast<uint32_t>(aWidth));
		put32(22, static_cast<uint32_t>(aHeight));
		out[26] = 1;
		std::memcpy(&out[28], &aBits, 2);
		put32(30, aCompression);
		return out + std::string(aPixelBytes, '\x7f');
	}

	// SDL's reader allocates the picture a header names before it reads a
	// pixel; the header is checked against the cursor limit and the bytes the
	// file holds first, with a line on stdout naming the cursor.
	TEST(CursorAsset, HeadersTheFileCannotHoldAreRefusedBeforeSdlReadsThem)
	{
		struct Case
		{
			const char* what;
			std::string bytes;
			bool loads;
		};
		const Case cases[] = {
			{ "32 x 32, 32 bits", Bitmap(32, 32, 32, 32 * 32 * 4), true },
			{ "top-down rows", Bitmap(32, -32, 32, 32 * 32 * 4), true },
			{ "24 bits, rows padded to four bytes", Bitmap(3, 2, 24, 12 + 12), true },
			{ "24 bits, last row unpadded", Bitmap(3, 2, 24, 12 + 9), false },
			{ "largest cursor", Bitmap(256, 256, 32, 256 * 256 * 4), true },
			{ "a 30000 x 30000 header on 100 bytes", Bitmap(30000, 30000, 32, 100), false },
			{ "one byte short", Bitmap(32, 32, 32, 32 * 32 * 4 - 1), false },
			{ "wider than the limit", Bitmap(257, 1, 32, 257 * 4), false },
			{ "no width", Bitmap(0, 32, 32, 0), false },
			{ "negative width", Bitmap(-4, 4, 32, 64), false },
			{ "the smallest height", Bitmap(4, INT32_MIN, 32, 64), false },
			{ "run-length data too short for its size", Bitmap(256, 256, 8, 16, 1), false },
			{ "truncated header", Bitmap(32, 32, 32, 0).substr(0, 30), false },
		};
		KorvelTest::TempAssetFolder folder;
		for (const Case& c : cases)
		{
			const auto path = folder.Write("T_S_Test.bmp", c.bytes);
			if (c.loads)
			{
				// The files meant to load are ones SDL reads.
				SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size())), 1);
				EXPECT_NE(surface, nullptr) << c.what << ": " << SDL_GetError();
				SDL_FreeSurface(surface);
			}
			Korvel::CursorAsset cursor;
			cursor.SetName("T_S_Test");
			testing::internal::CaptureStdout();
			(void)cursor.Load(path);
			const std::string output = testing::internal::GetCapturedStdout();
			// Without a video device no cursor is made; what counts is whether
			// the bitmap was read or refused.
			EXPECT_EQ(output.find("Cursor \"T_S_Test\" not read") == std::string::npos, c.loads) << c.what << ": " << output;
		}
	}
}
