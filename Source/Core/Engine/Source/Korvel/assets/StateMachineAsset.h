#pragma once

#include <Korvel/assets/Asset.h>

namespace Korvel
{
	// State machines are read by the animation subsystem, which the engine does not have yet.
	// The type is registered so that its names resolve; every load is
	// refused until then.
	class StateMachineAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
