#pragma once

#include <Korvel/assets/Asset.h>

namespace Korvel
{
	// Level files are read by the level reader, which the engine does not have yet.
	// The type is registered so that its names resolve; every load is
	// refused until then.
	class LevelAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
