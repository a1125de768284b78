#pragma once

#include <Korvel/assets/Asset.h>

namespace Korvel
{
	// Script graphs are read by the visual-scripting runtime, which the engine does not have yet.
	// The type is registered so that its names resolve; every load is
	// refused until then.
	class ScriptAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
