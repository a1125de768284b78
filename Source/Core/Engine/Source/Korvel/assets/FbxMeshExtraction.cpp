// One mesh node into sub-meshes: vertex assembly, skin weights and welding.
#include <Korvel/assets/FbxLoader.h>

#include <Platform/Fbx/Scene.h>

#include <algorithm>
#include <cstring>

namespace Korvel
{
	namespace
	{
		constexpr uint64_t theFnvOffset = 0xcbf29ce484222325ull;
		constexpr uint64_t theFnvPrime = 0x100000001b3ull;

		uint64_t Fnv1a(uint32_t aBits)
		{
			uint64_t h = theFnvOffset;
			for (int i = 0; i < 4; ++i)
			{
				h ^= (aBits >> (8 * i)) & 0xffu;
				h *= theFnvPrime;
			}
			return h;
		}

		void Combine(uint64_t& aSeed, uint32_t aBits)
		{
			aSeed ^= Fnv1a(aBits) + 0x9e3779b9ull + (aSeed << 6) + (aSeed >> 2);
		}

		void CombineFloat(uint64_t& aSeed, float aValue)
		{
			if (aValue == 0.0f)
				aValue = 0.0f; // -0 hashes as +0
			uint32_t bits = 0;
			std::memcpy(&bits, &aValue, 4);
			Combine(aSeed, bits);
		}

		struct Influence
		{
			int32_t bone;
			float weight;
		};

		// Reads a normal, tangent, binormal or colour of one corner. False when
		// the reference mode cannot be read; aValue keeps its contents when the
		// mapping mode is neither by control point nor by polygon vertex.
		bool ReadLayerValue(const Fbx::LayerElement& aElement, int32_t aControlPoint, int64_t aCorner, std::array<double, 4>& aValue, bool& aRead)
		{
			aRead = false;
			int64_t entry;
			if (aElement.mapping == Fbx::MappingMode::ByControlPoint)
				entry = aControlPoint;
			else if (aElement.mapping == Fbx::MappingMode::ByPolygonVertex)
				entry = aCorner;
			else
				return true;
			if (aElement.reference == Fbx::ReferenceMode::IndexToDirect)
				entry = aElement.IndexAt(entry);
			else if (aElement.reference != Fbx::ReferenceMode::Direct)
				return false;
			aValue = aElement.DirectAt(entry);
			aRead = true;
			return true;
		}
	}

	uint64_t HashFbxVertex(const FbxVertex& aVertex)
	{
		uint64_t seed = 0;
		for (int i = 0; i < 3; ++i)
			CombineFloat(seed, aVertex.position[i]);
		for (const auto& color : aVertex.colors)
			for (float c : color)
				CombineFloat(seed, c);
		for (const auto& uv : aVertex.uvs)
			for (float c : uv)
				CombineFloat(seed, c);
		for (float c : aVertex.normal)
			CombineFloat(seed, c);
		for (float c : aVertex.tangent)
			CombineFloat(seed, c);
		for (float c : aVertex.binormal)
			CombineFloat(seed, c);
		for (uint32_t b : aVertex.boneIndices)
			Combine(seed, b);
		for (float w : aVertex.boneWeights)
			CombineFloat(seed, w);
		return seed;
	}

	bool ExtractSubMeshes(const Fbx::Scene& aScene, const Fbx::Node& aNode, FbxSkeleton& aSkeleton, FbxImportResult& aResult, std::vector<FbxSubMesh>& aOut, bool aWeld)
	{
		const Fbx::Mesh& mesh = *aNode.mesh;
		const bool skinned = !aSkeleton.bones.empty();

		// Skin table: control point -> influences in the order they were added.
		std::vector<std::vector<Influence>> skinTable;
		if (skinned)
		{
			skinTable.resize(mesh.controlPoints.size());
			const Fbx::Matrix geometric = aNode.GeometricTransform();
			for (const Fbx::Skin* skin : mesh.skins)
				for (const Fbx::Cluster* cluster : skin->clusters)
				{
					// A cluster whose link is no bone of the skeleton (a null or
					// mesh node, or a missing link) has no bone to weight: it
					// is skipped.
					if (!cluster->link)
						continue;
					const auto bone = aSkeleton.boneIndices.find(ShortNodeName(cluster->link->name));
					if (bone == aSkeleton.boneIndices.end())
						continue;
					// Inverse(link) x transform x geometric, in the column order
					// FBX tools use; our matrices apply left to right.
					const Fbx::Matrix offset = geometric * cluster->transform * cluster->transformLink.Inverse();
					aSkeleton.bones[static_cast<size_t>(bone->second)].offset = ToEngineMatrix(offset);
					for (size_t j = 0; j < cluster->indices.size(); ++j)
					{
						const int32_t point = cluster->indices[j];
						if (point >= 0 && static_cast<size_t>(point) < skinTable.size())
							skinTable[static_cast<size_t>(point)].push_back({ bone->second, static_cast<float>(cluster->weights[j]) });
					}
				}
		}

		const Fbx::Scene& scene = aScene;
		const size_t materialCount = aNode.materials.size();
		const size_t slotCount = std::max<size_t>(materialCount, 1);
		const Fbx::MaterialElement* materialElement = mesh.materials.empty() ? nullptr : &mesh.materials.front();
		const int32_t polygonCount = mesh.PolygonCount();
		const size_t reserve = static_cast<size_t>(polygonCount) * 3;
		const std::vector<Fbx::Material*>& sceneMaterials = scene.GetMaterials();

		for (size_t slot = 0; slot < slotCount; ++slot)
		{
			FbxSubMesh subMesh;
			subMesh.name = aNode.name;
			const Fbx::Material* slotMaterial = materialCount > 0 ? aNode.materials[slot] : nullptr;
			if (slotMaterial)
			{
				const auto it = std::find(sceneMaterials.begin(), sceneMaterials.end(), slotMaterial);
				subMesh.materialIndex = it == sceneMaterials.end() ? 0 : static_cast<int32_t>(it - sceneMaterials.begin());
			}
			subMesh.vertices.reserve(reserve);
			subMesh.indices.reserve(reserve);
			std::unordered_map<uint64_t, uint32_t> weldMap;
			weldMap.reserve(reserve);

			for (int32_t p = 0; p < polygonCount; ++p)
			{
				// Only triangles are read: a polygon the triangulation could not
				// split has no three corners to stand for it.
				if (mesh.PolygonSize(p) != 3)
					continue;
				if (materialCount > 0 && materialElement)
				{
					const int64_t entry = materialElement->mapping == Fbx::MappingMode::AllSame ? 0 : p;
					const int64_t slotOfPolygon = entry < static_cast<int64_t>(materialElement->indices.size()) ? materialElement->indices[static_cast<size_t>(entry)] : -1;
					const Fbx::Material* polygonMaterial = slotOfPolygon >= 0 && static_cast<size_t>(slotOfPolygon) < materialCount ? aNode.materials[static_cast<size_t>(slotOfPolygon)] : nullptr;
					if (polygonMaterial != slotMaterial)
						continue;
				}
				for (int32_t k = 0; k < 3; ++k)
				{
					const int32_t c = mesh.PolygonVertex(p, k);
					const int64_t v = mesh.PolygonVertexIndex(p, k);
					FbxVertex vertex;
					const Fbx::Vec4& point = mesh.controlPoints[static_cast<size_t>(c)];
					vertex.position = { static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z), static_cast<float>(point.w) };

					const int64_t uvIndex = mesh.TextureUVIndex(p, k);
					for (size_t j = 0; j < mesh.uvs.size() && j < 4; ++j)
					{
						const auto uv = mesh.uvs[j].DirectAt(uvIndex);
						vertex.uvs[j] = { static_cast<float>(uv[0]), static_cast<float>(1.0 - uv[1]) };
					}

					std::array<double, 4> value{};
					bool read = false;
					const std::pair<const std::vector<Fbx::LayerElement>*, std::array<float, 3>*> directions[] = {
						{ &mesh.normals, &vertex.normal }, { &mesh.tangents, &vertex.tangent }, { &mesh.binormals, &vertex.binormal } };
					for (const auto& [elements, target] : directions)
					{
						if (elements->empty())
							continue;
						if (!ReadLayerValue(elements->front(), c, v, value, read))
						{
							aResult.error = "Invalid Reference Mode!";
							return false;
						}
						if (read)
							*target = { static_cast<float>(value[0]), static_cast<float>(value[1]), static_cast<float>(value[2]) };
					}
					for (size_t j = 0; j < mesh.colors.size() && j < 4; ++j)
					{
						value = { 0, 0, 0, 1 };
						if (!ReadLayerValue(mesh.colors[j], c, v, value, read))
						{
							aResult.error = "Invalid Reference Mode!";
							return false;
						}
						vertex.colors[j] = { static_cast<float>(value[0]), static_cast<float>(value[1]), static_cast<float>(value[2]), static_cast<float>(value[3]) };
					}

					bool overInfluenced = false, uninfluenced = false;
					if (skinned)
					{
						std::vector<Influence> influences = skinTable[static_cast<size_t>(c)];
						std::stable_sort(influences.begin(), influences.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
						if (influences.size() > 4)
						{
							float rest = 0;
							for (size_t i = 4; i < influences.size(); ++i)
								rest += influences[i].weight;
							if (rest > 0)
							{
								for (size_t i = 0; i < 4; ++i)
									influences[i].weight += rest * 0.25f;
								overInfluenced = true;
							}
						}
						for (size_t i = 0; i < influences.size() && i < 4; ++i)
						{
							vertex.boneIndices[i] = static_cast<uint32_t>(influences[i].bone);
							vertex.boneWeights[i] = influences[i].weight;
						}
						uninfluenced = influences.empty();
					}

					if (aWeld)
					{
						const uint64_t h = HashFbxVertex(vertex);
						const auto [it, inserted] = weldMap.try_emplace(h, static_cast<uint32_t>(subMesh.vertices.size()));
						if (!inserted)
						{
							subMesh.indices.push_back(it->second);
							continue;
						}
					}
					subMesh.indices.push_back(static_cast<uint32_t>(subMesh.vertices.size()));
					subMesh.vertices.push_back(vertex);
					if (overInfluenced)
						aResult.AddNote(FbxImportNote::TooManyInfluences);
					if (uninfluenced)
						aResult.AddNote(FbxImportNote::NoInfluences);
				}
			}
			if (!subMesh.vertices.empty())
				aOut.push_back(std::move(subMesh));
		}
		return true;
	}
}
