#include "AssetTestSupport.h"

#include <Korvel/assets/CursorAsset.h>

#include <gtest/gtest.h>

#include <SDL.h>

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
}
