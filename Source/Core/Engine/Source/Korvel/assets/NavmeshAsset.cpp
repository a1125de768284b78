#include <Korvel/assets/NavmeshAsset.h>

#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/LoadFault.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace Korvel
{
	namespace
	{
		// A quarter turn about y: x' = -z, z' = x.
		template <typename T>
		void Turn(T& aVector)
		{
			const float x = aVector[0];
			aVector[0] = -aVector[2];
			aVector[2] = x;
		}

		// Each polygon's distinct corners, sorted, for the shared-corner count.
		std::vector<std::vector<int32_t>> SortedCorners(const std::vector<NavMeshTriangle>& aTriangles)
		{
			std::vector<std::vector<int32_t>> corners;
			corners.reserve(aTriangles.size());
			for (const NavMeshTriangle& triangle : aTriangles)
			{
				std::vector<int32_t> sorted = triangle.indices;
				std::sort(sorted.begin(), sorted.end());
				sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
				corners.push_back(std::move(sorted));
			}
			return corners;
		}

		// Polygons with the same corners as an earlier one (a file may repeat
		// one thousands of times); counted into aCount.
		std::vector<bool> MarkRepeats(const std::vector<std::vector<int32_t>>& aCorners, size_t& aCount)
		{
			std::vector<size_t> order(aCorners.size());
			std::iota(order.begin(), order.end(), size_t{ 0 });
			// Stable: of equal polygons the earliest comes first and is kept.
			std::stable_sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight) { return aCorners[aLeft] < aCorners[aRight]; });
			std::vector<bool> repeats(aCorners.size(), false);
			for (size_t k = 1; k < order.size(); ++k)
				if (aCorners[order[k]] == aCorners[order[k - 1]])
				{
					repeats[order[k]] = true;
					++aCount;
				}
			return repeats;
		}

		uint64_t EdgeKey(int32_t aFirst, int32_t aSecond)
		{
			const auto low = static_cast<uint32_t>(std::min(aFirst, aSecond));
			const auto high = static_cast<uint32_t>(std::max(aFirst, aSecond));
			return (static_cast<uint64_t>(low) << 32) | high;
		}

		// One polygon's use of an edge (the edge as its two corners, lower first).
		struct EdgeUse
		{
			uint64_t edge;
			int32_t polygon;
			auto operator<=>(const EdgeUse&) const = default;
		};

		// Every distinct edge of every polygon but the repeats, sorted by edge
		// so that the polygons having one edge lie together. A polygon of two
		// corners is one edge; a repeated corner makes no edge.
		std::vector<EdgeUse> SortedEdgeUses(const std::vector<NavMeshTriangle>& aTriangles, const std::vector<bool>& aRepeats)
		{
			std::vector<EdgeUse> uses;
			for (size_t p = 0; p < aTriangles.size(); ++p)
			{
				const std::vector<int32_t>& indices = aTriangles[p].indices;
				const size_t count = indices.size();
				const size_t edges = aRepeats[p] || count < 2 ? 0 : count == 2 ? 1 : count;
				for (size_t k = 0; k < edges; ++k)
				{
					const int32_t first = indices[k];
					const int32_t second = indices[(k + 1) % count];
					if (first != second)
						uses.push_back({ EdgeKey(first, second), static_cast<int32_t>(p) });
				}
			}
			// A polygon that passes a corner twice may have one edge twice.
			std::sort(uses.begin(), uses.end());
			uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
			return uses;
		}

		// Both lists sorted and distinct. Looks the shorter one up in the
		// longer, so a triangle beside a long polygon costs little.
		bool ShareExactlyTwo(const std::vector<int32_t>& aLeft, const std::vector<int32_t>& aRight)
		{
			const std::vector<int32_t>& shorter = aLeft.size() <= aRight.size() ? aLeft : aRight;
			const std::vector<int32_t>& longer = aLeft.size() <= aRight.size() ? aRight : aLeft;
			size_t shared = 0;
			for (size_t k = 0; k < shorter.size() && shared <= 2; ++k)
				shared += std::binary_search(longer.begin(), longer.end(), shorter[k]) ? 1 : 0;
			return shared == 2;
		}
	}

	NavmeshAsset::MeshFaults NavmeshAsset::LinkNeighbours(std::vector<NavMeshTriangle>& aTriangles)
	{
		// b is a neighbour of a when they have an edge and share exactly two
		// corners. Only an edge that two polygons have links them: a third
		// polygon on it (a fault of the mesh) would make every polygon there
		// a neighbour of every other, so the links could grow with the square
		// of the polygon count. Repeats of a polygon are left out before the
		// edges are counted, so a doubled polygon keeps its neighbours.
		MeshFaults faults;
		const std::vector<std::vector<int32_t>> corners = SortedCorners(aTriangles);
		const std::vector<bool> repeats = MarkRepeats(corners, faults.repeatedPolygons);
		const std::vector<EdgeUse> uses = SortedEdgeUses(aTriangles, repeats);
		for (size_t first = 0, end = 0; first < uses.size(); first = end)
		{
			end = first + 1;
			while (end < uses.size() && uses[end].edge == uses[first].edge)
				++end;
			if (end - first > 2)
				++faults.crowdedEdges;
			if (end - first != 2)
				continue;
			const int32_t a = uses[first].polygon;
			const int32_t b = uses[first + 1].polygon;
			if (ShareExactlyTwo(corners[static_cast<size_t>(a)], corners[static_cast<size_t>(b)]))
			{
				aTriangles[static_cast<size_t>(a)].neighbours.push_back(b);
				aTriangles[static_cast<size_t>(b)].neighbours.push_back(a);
			}
		}
		// Listed in polygon order. No pair is linked twice: two edges in
		// common would be three shared corners.
		for (NavMeshTriangle& triangle : aTriangles)
			std::sort(triangle.neighbours.begin(), triangle.neighbours.end());
		return faults;
	}

	void NavmeshAsset::ReportFaults(std::string_view aPart, const MeshFaults& aFaults) const
	{
		const auto count = [](size_t aCount, std::string_view aNoun) { return fmt::format("{} {}{}", aCount, aNoun, aCount == 1 ? "" : "s"); };
		std::string faults;
		if (aFaults.crowdedEdges > 0)
			faults = count(aFaults.crowdedEdges, "edge") + " shared by more than two polygons (no path crosses them)";
		if (aFaults.repeatedPolygons > 0)
			faults += (faults.empty() ? "" : "; ") + count(aFaults.repeatedPolygons, "polygon") + " repeating another's corners (left out of paths)";
		if (aFaults.leftOutPolygons > 0)
			faults += (faults.empty() ? "" : "; ") + count(aFaults.leftOutPolygons, "polygon") + " without three corners (left out)";
		if (!faults.empty())
			fmt::print("{}: navigation-mesh part \"{}\": {}\n", GetName(), aPart, faults);
	}

	bool NavmeshAsset::Load(const std::filesystem::path& aPath)
	{
		constexpr std::string_view suffix = "_NavMesh";
		if (myName.size() < suffix.size() || std::string_view(myName).substr(myName.size() - suffix.size()) != suffix)
			return false;
		FbxNavmeshData data;
		if (const FbxImportResult result = FbxLoader::ImportNavmesh(aPath, data, true); !result.Succeeded())
		{
			NoteLoadFault(result.Describe());
			return false;
		}
		for (FbxNavmeshPart& part : data.parts)
			for (std::array<float, 4>& position : part.vertices)
				Turn(position);
		// A reload replaces the parts: appending would keep the old polygons
		// beside the edited ones, and path finding walks every part.
		myNavMesh.clear();
		BuildNavMesh(std::move(data));
		return true;
	}

	void NavmeshAsset::BuildNavMesh(const FbxNavmeshData& aData)
	{
		for (const FbxNavmeshPart& in : aData.parts)
		{
			size_t leftOut = 0;
			NavMeshPart part = MakePart(in, leftOut);
			AddPart(std::move(part), leftOut);
		}
		myPath = aData.path;
	}

	void NavmeshAsset::BuildNavMesh(FbxNavmeshData&& aData)
	{
		for (FbxNavmeshPart& in : aData.parts)
		{
			size_t leftOut = 0;
			NavMeshPart part = MakePart(in, leftOut);
			// The imported polygons are spent: let the neighbour search have
			// their room.
			in = FbxNavmeshPart{};
			AddPart(std::move(part), leftOut);
		}
		myPath = std::move(aData.path);
	}

	NavMeshPart NavmeshAsset::MakePart(const FbxNavmeshPart& aIn, size_t& aLeftOut)
	{
		NavMeshPart part;
		part.name = aIn.name;
		part.vertices.reserve(aIn.vertices.size());
		for (const std::array<float, 4>& position : aIn.vertices)
		{
			MeshVertex m;
			m.position = { position[0], position[1], position[2], position[3] };
			m.color = { 1, 1, 1, 1 };
			part.vertices.push_back(m);
		}
		// Queries read three corners and compare every corner of two
		// neighbours: a polygon that is not a triangle (its triangulation
		// failed) is left out, and counted with those the import dropped.
		aLeftOut = aIn.droppedPolygons;
		part.triangles.reserve(aIn.polygons.size());
		for (const std::vector<uint32_t>& polygon : aIn.polygons)
		{
			if (polygon.size() != 3)
			{
				++aLeftOut;
				continue;
			}
			NavMeshTriangle triangle;
			triangle.index = static_cast<int32_t>(part.triangles.size());
			triangle.indices.reserve(3);
			CommonUtilities::Vector4<float> sum;
			for (uint32_t i : polygon)
			{
				triangle.indices.push_back(static_cast<int32_t>(i));
				const auto& pos = part.vertices[i].position;
				sum = { sum.x + pos.x, sum.y + pos.y, sum.z + pos.z, sum.w + pos.w };
			}
			constexpr float third = 0.33333334f;
			triangle.centre = { sum.x * third, sum.y * third, sum.z * third, sum.w * third };
			part.triangles.push_back(std::move(triangle));
		}
		return part;
	}

	void NavmeshAsset::AddPart(NavMeshPart&& aPart, size_t aLeftOut)
	{
		MeshFaults faults = LinkNeighbours(aPart.triangles);
		faults.leftOutPolygons = aLeftOut;
		ReportFaults(aPart.name, faults);
		myNavMesh.push_back(std::move(aPart));
	}
}
