#pragma once

#include <Korvel/assets/Asset.h>

struct SDL_Cursor;

namespace Korvel
{
	// A mouse cursor made from a bitmap; its hot spot is the top-left pixel.
	// The window reads myCursor of the cursor assets registered with it.
	class CursorAsset : public Asset
	{
	public:
		CursorAsset() = default;
		~CursorAsset() override;
		CursorAsset(const CursorAsset&) = delete;
		CursorAsset& operator=(const CursorAsset&) = delete;

		// A bitmap that cannot be read, or that SDL cannot make a cursor of,
		// is refused; a reload then keeps the earlier cursor.
		bool Load(const std::filesystem::path& aPath) override;

		SDL_Cursor* GetCursor() const { return myCursor; }

		SDL_Cursor* myCursor = nullptr;
	};
}
