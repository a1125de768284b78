// The FBX importer: mesh, animation and navigation-mesh imports of one file.
#include "../FuzzTarget.h"

#include <Korvel/assets/FbxLoader.h>

namespace
{
	void Setup()
	{
		Korvel::FbxLoader::Get();
	}
}

// As the reader's allowance, plus what a take may bake: up to 5,000,000
// sampled transforms of 64 bytes from the smallest of files.
KORVEL_FUZZ_TARGET(FbxImport, .bytesPerInputByte = 8300, .baseBytes = 400 << 20, .setup = &Setup)
{
	using namespace Korvel;
	FbxLoader::Get(); // again, in case another target's set-up shut it down
	const std::filesystem::path path = KorvelFuzz::WriteScratch("SM_Fuzz.fbx", aInput);
	{
		FbxMeshData mesh;
		(void)FbxLoader::ImportMesh(path, mesh, false, true);
	}
	{
		FbxMeshData mesh;
		(void)FbxLoader::ImportMesh(path, mesh, true, false);
	}
	{
		FbxAnimationData animation;
		(void)FbxLoader::ImportAnimation(path, animation);
	}
	for (bool triangulate : { true, false })
	{
		FbxNavmeshData navmesh;
		(void)FbxLoader::ImportNavmesh(path, navmesh, triangulate);
	}
}
