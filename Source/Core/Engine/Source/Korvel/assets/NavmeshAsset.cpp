#include <Korvel/assets/NavmeshAsset.h>

#include <Korvel/assets/FbxLoader.h>

#include <algorithm>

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
			// Edge neighbours: b is a neighbour of a when exactly two of a's
			// corners appear in b. Quadratic; navigation meshes are small.
			for (NavMeshTriangle& a : part.triangles)
				for (const NavMeshTriangle& b : part.triangles)
				{
					if (&a == &b)
						continue;
					size_t shared = 0;
					for (int32_t i : a.indices)
						shared += static_cast<size_t>(std::count(b.indices.begin(), b.indices.end(), i));
					if (shared == 2)
						a.neighbours.push_back(b.index);
				}
			myNavMesh.push_back(std::move(part));
		}
		myPath = aData.path;
	}
}
