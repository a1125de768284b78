// Navigation meshes: the FBX import of a "_NavMesh" file and the build of
// its polygons' centres and edge neighbours.
#include "../FuzzTarget.h"

#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/NavmeshAsset.h>

namespace
{
	void Setup()
	{
		Korvel::FbxLoader::Get();
	}
}

// As the FBX importer's allowance.
KORVEL_FUZZ_TARGET(Navmesh, .bytesPerInputByte = 8300, .baseBytes = 64 << 20, .setup = &Setup)
{
	Korvel::FbxLoader::Get(); // again, in case another target's set-up shut it down
	const std::filesystem::path path = KorvelFuzz::WriteScratch("L_Fuzz_NavMesh.fbx", aInput);
	Korvel::NavmeshAsset asset;
	asset.SetName("L_Fuzz_NavMesh");
	(void)asset.Load(path);
}
