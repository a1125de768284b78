#pragma once

#include <Korvel/assets/Asset.h>

namespace Korvel
{
	// Material files are read by the material reader, which the engine does not have yet.
	// The type is registered so that its names resolve; every load is
	// refused until then.
	class MaterialAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
