#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/assets/GameData.h>

namespace Korvel
{
	// A game-data file (name ending "_GameSettings"): per-category tuning
	// values. A reload merges the file in; a file that fails to parse leaves
	// the values as they were.
	class GameDataAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path& aPath) override;

		const GameData& GetData() const { return myData; }

	private:
		GameData myData;
	};
}
