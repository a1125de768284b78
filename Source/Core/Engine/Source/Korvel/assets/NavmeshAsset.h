#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/assets/FbxImportTypes.h>
#include <Korvel/assets/Mesh.h>

namespace Korvel
{
	struct NavMeshTriangle
	{
		std::vector<int32_t> indices;
		std::vector<int32_t> neighbours;
		CommonUtilities::Vector4<float> centre;
		int32_t index = 0;
	};

	struct NavMeshPart
	{
		std::vector<MeshVertex> vertices;
		std::vector<NavMeshTriangle> triangles;
		std::string name;
	};

	using NavMesh = std::vector<NavMeshPart>;

	// A navigation mesh ("..._NavMesh" names): welded triangles with centres
	// and edge neighbours, turned a quarter turn about y.
	class NavmeshAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path& aPath) override;

		// Appends the imported parts and takes the import's path. Polygons
		// that are not triangles are left out, reported in one line per part.
		void BuildNavMesh(const FbxNavmeshData& aData);
		// The same, releasing each imported part once its triangles are
		// made, so the import and the built part are not both held while
		// the neighbours are linked.
		void BuildNavMesh(FbxNavmeshData&& aData);
		const NavMesh& GetNavMesh() const { return myNavMesh; }
		const std::string& GetPath() const { return myPath; }

	private:
		// What the build left out: polygons that are not triangles; and what
		// the neighbour search left unlinked: edges that more than two
		// triangles have, and triangles with an earlier one's corners.
		struct MeshFaults
		{
			size_t crowdedEdges = 0;
			size_t repeatedPolygons = 0;
			size_t leftOutPolygons = 0;
		};
		// A part's vertices and triangles; polygons that are not triangles
		// are counted into aLeftOut with those the import dropped.
		static NavMeshPart MakePart(const FbxNavmeshPart& aIn, size_t& aLeftOut);
		// Links the part's neighbours, reports what was left out, appends it.
		void AddPart(NavMeshPart&& aPart, size_t aLeftOut);
		static MeshFaults LinkNeighbours(std::vector<NavMeshTriangle>& aTriangles);
		// One line naming the part and what was left out or unlinked, if anything.
		void ReportFaults(std::string_view aPart, const MeshFaults& aFaults) const;

		NavMesh myNavMesh;
		std::string myPath;
	};
}
