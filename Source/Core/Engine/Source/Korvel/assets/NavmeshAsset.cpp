#include <Korvel/assets/NavmeshAsset.h>

#include <Korvel/assets/FbxLoader.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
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
	}

	void NavmeshAsset::LinkNeighbours(std::vector<NavMeshTriangle>& aTriangles)
	{
		// Edge neighbours: b is a neighbour of a when they share exactly two
		// corners along an edge. Polygons with the same corners (a file may
		// repeat one thousands of times) form one class, and the candidates
		// of a class come from a map of each edge to the classes that have
		// it, so the work grows with the polygon count rather than its
		// square (except where the neighbours themselves are that many).
		std::map<std::vector<int32_t>, size_t> classOf;
		std::vector<const std::vector<int32_t>*> classCorners;
		std::vector<std::vector<size_t>> members;
		for (size_t t = 0; t < aTriangles.size(); ++t)
		{
			std::vector<int32_t> corners = aTriangles[t].indices;
			std::sort(corners.begin(), corners.end());
			corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
			const auto [found, added] = classOf.try_emplace(std::move(corners), members.size());
			if (added)
			{
				classCorners.push_back(&found->first);
				members.emplace_back();
			}
			members[found->second].push_back(t);
		}

		const auto edgeKey = [](int32_t aFirst, int32_t aSecond) {
			const auto low = static_cast<uint32_t>(std::min(aFirst, aSecond));
			const auto high = static_cast<uint32_t>(std::max(aFirst, aSecond));
			return (static_cast<uint64_t>(low) << 32) | high;
		};
		// Every edge of a class's polygons, in turn.
		const auto forEachEdge = [&](size_t aClass, const auto& aVisit) {
			for (size_t t : members[aClass])
			{
				const std::vector<int32_t>& indices = aTriangles[t].indices;
				const size_t count = indices.size();
				for (size_t k = 0; count >= 2 && k < count; ++k)
				{
					const int32_t first = indices[k];
					const int32_t second = indices[(k + 1) % count];
					if (first != second && (count > 2 || k == 0))
						aVisit(edgeKey(first, second));
				}
			}
		};
		std::unordered_map<uint64_t, std::vector<size_t>> classesByEdge;
		classesByEdge.reserve(members.size() * 3);
		for (size_t c = 0; c < members.size(); ++c)
			forEachEdge(c, [&](uint64_t aKey) {
				std::vector<size_t>& classes = classesByEdge[aKey];
				if (classes.empty() || classes.back() != c)
					classes.push_back(c);
			});

		std::vector<size_t> candidates;
		std::vector<int32_t> neighbours;
		for (size_t c = 0; c < members.size(); ++c)
		{
			candidates.clear();
			forEachEdge(c, [&](uint64_t aKey) {
				const std::vector<size_t>& classes = classesByEdge[aKey];
				candidates.insert(candidates.end(), classes.begin(), classes.end());
			});
			std::sort(candidates.begin(), candidates.end());
			candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
			const std::vector<int32_t>& corners = *classCorners[c];
			neighbours.clear();
			for (size_t b : candidates)
			{
				size_t shared = 0;
				for (int32_t corner : *classCorners[b])
					shared += std::binary_search(corners.begin(), corners.end(), corner) ? 1 : 0;
				// A class shares all its corners with itself: only polygons
				// of two corners are neighbours of their copies.
				if (shared == 2)
					for (size_t t : members[b])
						neighbours.push_back(aTriangles[t].index);
			}
			std::sort(neighbours.begin(), neighbours.end());
			for (size_t t : members[c])
				for (int32_t n : neighbours)
					if (n != aTriangles[t].index)
						aTriangles[t].neighbours.push_back(n);
		}
	}

	bool NavmeshAsset::Load(const std::filesystem::path& aPath)
	{
		constexpr std::string_view suffix = "_NavMesh";
		if (myName.size() < suffix.size() || std::string_view(myName).substr(myName.size() - suffix.size()) != suffix)
			return false;
		FbxNavmeshData data;
		if (!FbxLoader::ImportNavmesh(aPath, data, true).Succeeded())
			return false;
		for (FbxNavmeshPart& part : data.parts)
			for (FbxVertex& v : part.vertices)
			{
				Turn(v.position);
				Turn(v.normal);
				Turn(v.tangent);
				Turn(v.binormal);
			}
		// A reload replaces the parts: appending would keep the old polygons
		// beside the edited ones, and path finding walks every part.
		myNavMesh.clear();
		BuildNavMesh(data);
		return true;
	}

	void NavmeshAsset::BuildNavMesh(const FbxNavmeshData& aData)
	{
		for (const FbxNavmeshPart& in : aData.parts)
		{
			NavMeshPart part;
			part.name = in.name;
			part.vertices.reserve(in.vertices.size());
			for (const FbxVertex& v : in.vertices)
			{
				MeshVertex m;
				m.position = { v.position[0], v.position[1], v.position[2], v.position[3] };
				m.color = { 1, 1, 1, 1 };
				m.normal = { v.normal[0], v.normal[1], v.normal[2] };
				m.tangent = { v.tangent[0], v.tangent[1], v.tangent[2] };
				part.vertices.push_back(m);
			}
			for (size_t p = 0; p < in.polygons.size(); ++p)
			{
				NavMeshTriangle triangle;
				triangle.index = static_cast<int32_t>(p);
				for (uint32_t i : in.polygons[p])
					triangle.indices.push_back(static_cast<int32_t>(i));
				// The centre is the first three corners' sum times a third. A
				// polygon left with fewer corners (failed triangulation) uses
				// the mean of the corners it has instead of reading past them.
				const size_t corners = std::min<size_t>(3, triangle.indices.size());
				CommonUtilities::Vector4<float> sum;
				for (size_t k = 0; k < corners; ++k)
				{
					const auto& pos = part.vertices[static_cast<size_t>(triangle.indices[k])].position;
					sum = { sum.x + pos.x, sum.y + pos.y, sum.z + pos.z, sum.w + pos.w };
				}
				const float scale = corners == 3 ? 0.33333334f : corners > 0 ? 1.0f / static_cast<float>(corners) : 0.0f;
				triangle.centre = { sum.x * scale, sum.y * scale, sum.z * scale, sum.w * scale };
				part.triangles.push_back(std::move(triangle));
			}
			LinkNeighbours(part.triangles);
			myNavMesh.push_back(std::move(part));
		}
		myPath = aData.path;
	}
}
