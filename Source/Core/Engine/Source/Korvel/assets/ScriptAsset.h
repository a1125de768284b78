#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/scripting/GraphData.h>

#include <shared_mutex>

namespace Korvel
{
	// One ".script" graph document (names begin "VS_"): the raw bytes that
	// script owners build their graphs from. A shared reference to the
	// GraphData part shares ownership of the whole asset.
	class ScriptAsset : public Asset, public GraphData
	{
	public:
		// Refuses names that do not begin "VS_" before opening the file; true
		// when the file gave at least one byte, and on a reload when those
		// bytes are framed as a graph document. The file is read aside and
		// swapped in, so a failed reload keeps the bytes of the last good load.
		bool Load(const std::filesystem::path& aPath) override;

		// A reload swaps the bytes under this lock (exclusive) while graphs
		// may be built from them on a level loader thread (shared).
		std::shared_mutex& GetBytesMutex() const { return myBytesMutex; }

	private:
		mutable std::shared_mutex myBytesMutex;
	};
}
