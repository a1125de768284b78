// Navigation meshes: the FBX import of a "_NavMesh" file and the build of
// its polygons' centres and edge neighbours. A polygon has at most one
// neighbour per edge, so the links grow with the polygon count.
#include "../FuzzTarget.h"

#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/NavmeshAsset.h>

#include <cstdio>
#include <cstdlib>

namespace
{
	void Setup()
	{
		Korvel::FbxLoader::Get();
	}

	void CheckNeighbourCounts(const Korvel::NavMesh& aMesh)
	{
		for (const Korvel::NavMeshPart& part : aMesh)
		{
			for (const Korvel::NavMeshTriangle& triangle : part.triangles)
			{
				if (triangle.neighbours.size() > triangle.indices.size())
				{
					std::fprintf(stderr, "polygon %d of part \"%s\" has %zu corners and %zu neighbours\n", triangle.index,
						part.name.c_str(), triangle.indices.size(), triangle.neighbours.size());
					std::abort();
				}
			}
		}
	}
}

// As the FBX importer's allowance.
KORVEL_FUZZ_TARGET(Navmesh, .bytesPerInputByte = 8300, .baseBytes = 64 << 20, .setup = &Setup)
{
	Korvel::FbxLoader::Get(); // again, in case another target's set-up shut it down
	const std::filesystem::path path = KorvelFuzz::WriteScratch("L_Fuzz_NavMesh.fbx", aInput);
	Korvel::NavmeshAsset asset;
	asset.SetName("L_Fuzz_NavMesh");
	if (asset.Load(path))
	{
		CheckNeighbourCounts(asset.GetNavMesh());
	}
}
