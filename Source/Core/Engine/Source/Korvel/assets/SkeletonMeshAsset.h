#pragma once

#include <Korvel/assets/MeshAsset.h>

namespace Korvel
{
	// Skeletal meshes are read by the FBX importer, which the engine does not
	// have yet. The type is registered so that its names resolve; every load
	// is refused until then.
	class SkeletonMeshAsset : public MeshAsset
	{
	public:
		bool Load(const std::filesystem::path&) override { return false; }
	};
}
