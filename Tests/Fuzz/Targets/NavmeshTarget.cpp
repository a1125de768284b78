// Navigation meshes: the FBX import of a "_NavMesh" file, the build of its
// triangles' centres and edge neighbours, and the queries path finding runs
// on them. Every polygon is a triangle with at most one neighbour per edge,
// so the links grow with the triangle count and a portal compares the
// corners of two triangles.
#include "../FuzzTarget.h"

#include <Korvel/ai/NavMeshQuery.h>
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

	void CheckTriangles(const Korvel::NavMesh& aMesh)
	{
		for (const Korvel::NavMeshPart& part : aMesh)
		{
			for (const Korvel::NavMeshTriangle& triangle : part.triangles)
			{
				if (triangle.indices.size() != 3 || triangle.neighbours.size() > 3)
				{
					std::fprintf(stderr, "polygon %d of part \"%s\" has %zu corners and %zu neighbours\n", triangle.index,
						part.name.c_str(), triangle.indices.size(), triangle.neighbours.size());
					std::abort();
				}
			}
		}
	}

	// Every portal of the first part, then a smoothed path from its first
	// triangle to its last.
	void Query(const Korvel::NavMesh& aMesh)
	{
		using namespace Korvel;
		if (aMesh.empty() || aMesh.front().triangles.empty())
		{
			return;
		}
		const std::vector<NavMeshTriangle>& triangles = aMesh.front().triangles;
		for (const NavMeshTriangle& triangle : triangles)
		{
			for (const int32_t neighbour : triangle.neighbours)
			{
				(void)NavMeshQuery::GetPortal(aMesh, triangle, triangles[static_cast<size_t>(neighbour)]);
			}
		}
		std::vector<NavMeshTriangle> corridor;
		if (NavMeshQuery::FindPath(aMesh, 0, static_cast<int32_t>(triangles.size() - 1), corridor))
		{
			const auto& start = triangles.front().centre;
			const auto& goal = triangles.back().centre;
			std::vector<CommonUtilities::Vector2<float>> path;
			NavMeshQuery::SmoothPath(aMesh, path, { start.x, start.z }, { goal.x, goal.z }, corridor);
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
		CheckTriangles(asset.GetNavMesh());
		Query(asset.GetNavMesh());
	}
}
