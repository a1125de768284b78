#pragma once

#include <Korvel/assets/Asset.h>

namespace Korvel
{
	// Shaders are compiled by the renderer, which the engine does not have yet.
	// The type is registered so that its names resolve; every load is
	// refused until then.
	class ShaderAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
