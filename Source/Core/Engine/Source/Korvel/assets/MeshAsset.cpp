#include <Korvel/assets/MeshAsset.h>

#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/LoadFault.h>

#include <cmath>

namespace Korvel
{
	SubMeshKind SubMeshKindFromNodeName(std::string_view aName)
	{
		if (aName.size() < 4)
			return SubMeshKind::Render;
		const std::string_view prefix = aName.substr(0, 4);
		if (prefix == "UBX_")
			return SubMeshKind::Box;
		if (prefix == "UCP_")
			return SubMeshKind::Capsule;
		if (prefix == "USP_")
			return SubMeshKind::Sphere;
		if (prefix == "UCX_")
			return SubMeshKind::Convex;
		return SubMeshKind::Render;
	}

	bool MeshAsset::LoadMeshes(const std::filesystem::path& aPath, std::string_view aPrefix, FbxMeshData& aData)
	{
		if (myName.size() < 3 || std::string_view(myName).substr(0, 3) != aPrefix)
			return false;
		const FbxImportResult result = FbxLoader::ImportMesh(aPath, aData, false, true);
		if (!result.Succeeded())
		{
			NoteLoadFault(result.Describe());
			return false;
		}
		BuildMesh(aData, myRenderMesh, theRenderKindMask);
		BuildMesh(aData, myCollisionMesh, theCollisionKindMask);
		return true;
	}

	bool MeshAsset::Load(const std::filesystem::path& aPath)
	{
		FbxMeshData data;
		return LoadMeshes(aPath, "SM_", data);
	}

	void MeshAsset::BuildMesh(const FbxMeshData& aData, Mesh& aMesh, uint8_t aMask) const
	{
		std::vector<const FbxSubMesh*> selected;
		for (const FbxSubMesh& subMesh : aData.subMeshes)
			if (SubMeshKindBit(SubMeshKindFromNodeName(subMesh.name)) & aMask)
				selected.push_back(&subMesh);
		if (selected.empty())
			return;

		std::vector<SubMesh> ranges;
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		size_t vertexTotal = 0, indexTotal = 0;
		for (const FbxSubMesh* s : selected)
		{
			vertexTotal += s->vertices.size();
			indexTotal += s->indices.size();
		}
		vertices.reserve(vertexTotal);
		indices.reserve(indexTotal);
		for (const FbxSubMesh* s : selected)
		{
			SubMesh range;
			range.kind = SubMeshKindFromNodeName(s->name);
			range.vertexOffset = static_cast<uint32_t>(vertices.size());
			range.indexOffset = static_cast<uint32_t>(indices.size());
			range.vertexCount = static_cast<uint32_t>(s->vertices.size());
			range.indexCount = static_cast<uint32_t>(s->indices.size());
			range.materialIndex = s->materialIndex;
			ranges.push_back(range);
			for (const FbxVertex& v : s->vertices)
			{
				MeshVertex m;
				m.position = { v.position[0], v.position[1], v.position[2], v.position[3] };
				m.color = { v.colors[0][0], v.colors[0][1], v.colors[0][2], v.colors[0][3] };
				m.jointIds = v.boneIndices;
				m.skinWeights = { v.boneWeights[0], v.boneWeights[1], v.boneWeights[2], v.boneWeights[3] };
				m.uv0 = { v.uvs[0][0], v.uvs[0][1] };
				m.uv1 = { v.uvs[1][0], v.uvs[1][1] };
				m.normal = { v.normal[0], v.normal[1], v.normal[2] };
				m.tangent = { v.tangent[0], v.tangent[1], v.tangent[2] };
				vertices.push_back(m);
			}
			for (uint32_t index : s->indices)
				indices.push_back(index + range.vertexOffset);
		}

		const auto& lo = aData.boundsMin;
		const auto& hi = aData.boundsMax;
		const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
		const Mesh::Box box{ lo[0], lo[1], lo[2], hi[0], hi[1], hi[2] };
		const Mesh::Sphere sphere{ (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz) };
		aMesh.SetData(std::move(ranges), std::move(vertices), std::move(indices), box, sphere);
		aMesh.SetName(myName);
	}
}
