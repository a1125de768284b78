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

		// A bitmap that cannot be read refuses a new asset; on a reload the
		// earlier cursor stays and the load still counts as done.
		bool Load(const std::filesystem::path& aPath) override;

		SDL_Cursor* GetCursor() const { return myCursor; }

		SDL_Cursor* myCursor = nullptr;
	};
}
