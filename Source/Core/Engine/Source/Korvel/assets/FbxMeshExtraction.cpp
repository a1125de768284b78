// One mesh node into sub-meshes: vertex assembly, skin weights and welding.
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/FbxWelding.h>

#include <Platform/Fbx/Scene.h>

#include <algorithm>
#include <cstring>

namespace Korvel
{
	namespace
	{
		constexpr uint64_t theFnvOffset = 0xcbf29ce484222325ull;
		constexpr uint64_t theFnvPrime = 0x100000001b3ull;

		constexpr uint64_t Fnv1aBytes(uint32_t aBits)
		{
			uint64_t h = theFnvOffset;
			for (int i = 0; i < 4; ++i)
			{
				h ^= (aBits >> (8 * i)) & 0xffu;
				h *= theFnvPrime;
			}
			return h;
		}

		// Most words of a vertex are zero (unused colours, UV sets and
		// influences): their hash is a constant.
		constexpr uint64_t theFnvOfZero = Fnv1aBytes(0);

		uint64_t Fnv1a(uint32_t aBits)
		{
			if (aBits == 0)
				return theFnvOfZero;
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

	namespace
	{
		void ReleaseMeshArrays(Fbx::Mesh& aMesh)
		{
			std::vector<Fbx::Vec4>().swap(aMesh.controlPoints);
			std::vector<int32_t>().swap(aMesh.polygonVertices);
			std::vector<uint32_t>{ 0 }.swap(aMesh.polygonStarts);
			for (auto* elements : { &aMesh.normals, &aMesh.tangents, &aMesh.binormals, &aMesh.uvs, &aMesh.colors })
				std::vector<Fbx::LayerElement>().swap(*elements);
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

	namespace
	{
		// Everything a corner's vertex is read from besides its control point:
		// the layer elements whose entry varies by corner. Two corners of one
		// control point that read equal values make equal vertices, so only
		// the first of them is assembled and hashed.
		class CornerKeys
		{
		public:
			explicit CornerKeys(const Fbx::Mesh& aMesh) : myMesh(aMesh)
			{
				for (size_t j = 0; j < aMesh.uvs.size() && j < 4; ++j)
					AddIfVarying(aMesh.uvs[j], true);
				for (const auto* list : { &aMesh.normals, &aMesh.tangents, &aMesh.binormals })
					if (!list->empty())
						AddIfVarying(list->front(), false);
				for (size_t j = 0; j < aMesh.colors.size() && j < 4; ++j)
					AddIfVarying(aMesh.colors[j], false);
			}

			// Equal entries, or entries holding equal values (files that write
			// a smooth surface's normals once per corner).
			bool SameKey(int32_t aP, int32_t aK, int32_t aOtherP, int32_t aOtherK) const
			{
				for (const Fbx::LayerElement* e : myVarying)
				{
					const int64_t entry = myMesh.ElementEntry(*e, aP, aK);
					const int64_t other = myMesh.ElementEntry(*e, aOtherP, aOtherK);
					if (entry != other && e->DirectAt(entry) != e->DirectAt(other))
						return false;
				}
				return true;
			}

		private:
			void AddIfVarying(const Fbx::LayerElement& aElement, bool aIsUV)
			{
				// Normals, tangents, binormals and colours are read only when
				// mapped by control point or polygon vertex; UVs under any
				// mapping their entry lookup knows.
				const Fbx::MappingMode m = aElement.mapping;
				if (m == Fbx::MappingMode::ByPolygonVertex || (aIsUV && m == Fbx::MappingMode::ByPolygon))
					myVarying.push_back(&aElement);
			}

			const Fbx::Mesh& myMesh;
			std::vector<const Fbx::LayerElement*> myVarying;
		};
	}

	namespace
	{
		bool SameFloat(float aA, float aB)
		{
			if (aA == 0.0f && aB == 0.0f)
				return true;
			return std::memcmp(&aA, &aB, sizeof(float)) == 0;
		}

		template <size_t N>
		bool SameFloats(const std::array<float, N>& aA, const std::array<float, N>& aB)
		{
			for (size_t i = 0; i < N; ++i)
				if (!SameFloat(aA[i], aB[i]))
					return false;
			return true;
		}
	}

	bool SameWeldedVertex(const FbxVertex& aA, const FbxVertex& aB)
	{
		for (int i = 0; i < 3; ++i)
			if (!SameFloat(aA.position[i], aB.position[i]))
				return false;
		for (size_t j = 0; j < 4; ++j)
			if (!SameFloats(aA.colors[j], aB.colors[j]) || !SameFloats(aA.uvs[j], aB.uvs[j]))
				return false;
		return SameFloats(aA.normal, aB.normal) && SameFloats(aA.tangent, aB.tangent) && SameFloats(aA.binormal, aB.binormal) &&
			aA.boneIndices == aB.boneIndices && SameFloats(aA.boneWeights, aB.boneWeights);
	}

	FbxWeldMap::FbxWeldMap(size_t aExpected)
	{
		size_t capacity = 16;
		while (capacity < aExpected * 2)
			capacity *= 2;
		mySlots.assign(capacity, theEmpty);
		myHashes.reserve(aExpected);
	}

	uint32_t FbxWeldMap::FindOrAdd(const std::vector<FbxVertex>& aVertices, const FbxVertex& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded)
	{
		return FindOrAddIn(aVertices, aVertex, aHash, aNewIndex, outAdded);
	}

	uint32_t FbxWeldMap::FindOrAdd(const FbxVertexList& aVertices, const FbxVertex& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded)
	{
		return FindOrAddIn(aVertices, aVertex, aHash, aNewIndex, outAdded);
	}

	template <typename Vertices>
	uint32_t FbxWeldMap::FindOrAddIn(const Vertices& aVertices, const FbxVertex& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded)
	{
		if ((myCount + 1) * 2 > mySlots.size())
			Grow();
		size_t slot = static_cast<size_t>(aHash) & (mySlots.size() - 1);
		for (; mySlots[slot] != theEmpty; slot = (slot + 1) & (mySlots.size() - 1))
		{
			const uint32_t index = mySlots[slot];
			if (myHashes[index] == aHash && SameWeldedVertex(aVertices[index], aVertex))
			{
				outAdded = false;
				return index;
			}
		}
		mySlots[slot] = aNewIndex;
		if (myHashes.size() <= aNewIndex)
			myHashes.resize(static_cast<size_t>(aNewIndex) + 1);
		myHashes[aNewIndex] = aHash;
		++myCount;
		outAdded = true;
		return aNewIndex;
	}

	void FbxWeldMap::Grow()
	{
		std::vector<uint32_t> old = std::move(mySlots);
		mySlots.assign(old.size() * 2, theEmpty);
		for (uint32_t index : old)
		{
			if (index == theEmpty)
				continue;
			size_t slot = static_cast<size_t>(myHashes[index]) & (mySlots.size() - 1);
			while (mySlots[slot] != theEmpty)
				slot = (slot + 1) & (mySlots.size() - 1);
			mySlots[slot] = index;
		}
	}

	bool ExtractSubMeshes(const Fbx::Scene& aScene, const Fbx::Node& aNode, FbxSkeleton& aSkeleton, FbxImportResult& aResult, std::vector<FbxSubMesh>& aOut, bool aWeld, Fbx::Mesh* aSpent)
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

		// Assembles the vertex of corner k of polygon p; false on an element
		// that cannot be read.
		auto assemble = [&](int32_t p, int32_t k, FbxVertex& vertex, bool& overInfluenced, bool& uninfluenced) {
			const int32_t c = mesh.PolygonVertex(p, k);
			const int64_t v = mesh.PolygonVertexIndex(p, k);
			vertex = FbxVertex{};
			const Fbx::Vec4& point = mesh.controlPoints[static_cast<size_t>(c)];
			vertex.position = { static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z), static_cast<float>(point.w) };

			// Each UV set through its own mapping and index array: a lightmap
			// set indexed apart from the first set keeps its own values.
			for (size_t j = 0; j < mesh.uvs.size() && j < 4; ++j)
			{
				const auto uv = mesh.uvs[j].DirectAt(mesh.ElementEntry(mesh.uvs[j], p, k));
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
					return false;
				if (read)
					*target = { static_cast<float>(value[0]), static_cast<float>(value[1]), static_cast<float>(value[2]) };
			}
			for (size_t j = 0; j < mesh.colors.size() && j < 4; ++j)
			{
				value = { 0, 0, 0, 1 };
				if (!ReadLayerValue(mesh.colors[j], c, v, value, read))
					return false;
				vertex.colors[j] = { static_cast<float>(value[0]), static_cast<float>(value[1]), static_cast<float>(value[2]), static_cast<float>(value[3]) };
			}

			overInfluenced = false;
			uninfluenced = false;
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
			return true;
		};

		const Fbx::Scene& scene = aScene;
		const size_t materialCount = aNode.materials.size();
		const size_t slotCount = std::max<size_t>(materialCount, 1);
		const Fbx::MaterialElement* materialElement = mesh.materials.empty() ? nullptr : &mesh.materials.front();
		const int32_t polygonCount = mesh.PolygonCount();
		const std::vector<Fbx::Material*>& sceneMaterials = scene.GetMaterials();
		const CornerKeys keys(mesh);

		auto inSlot = [&](int32_t p, const Fbx::Material* aSlotMaterial) {
			// Only triangles are read: a polygon the triangulation could not
			// split has no three corners to stand for it.
			if (mesh.PolygonSize(p) != 3)
				return false;
			if (materialCount > 0 && materialElement)
			{
				const int64_t entry = materialElement->mapping == Fbx::MappingMode::AllSame ? 0 : p;
				const int64_t slotOfPolygon = entry < static_cast<int64_t>(materialElement->indices.size()) ? materialElement->indices[static_cast<size_t>(entry)] : -1;
				const Fbx::Material* polygonMaterial = slotOfPolygon >= 0 && static_cast<size_t>(slotOfPolygon) < materialCount ? aNode.materials[static_cast<size_t>(slotOfPolygon)] : nullptr;
				if (polygonMaterial != aSlotMaterial)
					return false;
			}
			return true;
		};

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
			size_t slotPolygons = 0;
			for (int32_t p = 0; p < polygonCount; ++p)
				slotPolygons += inSlot(p, slotMaterial) ? 1 : 0;
			subMesh.indices.reserve(slotPolygons * 3);

			// The groups the mesh's elements fill, known before any vertex
			// comes: the packed list never repacks on the way.
			uint32_t groups = 0;
			const std::pair<bool, uint32_t> present[] = { { !mesh.normals.empty(), FbxVertexList::Normal }, { !mesh.tangents.empty(), FbxVertexList::Tangent },
				{ !mesh.binormals.empty(), FbxVertexList::Binormal }, { skinned, FbxVertexList::Skin } };
			for (const auto& [has, group] : present)
				groups |= has ? group : 0u;
			for (uint32_t j = 0; j < 4; ++j)
			{
				groups |= j < mesh.uvs.size() ? FbxVertexList::UVs << j : 0u;
				groups |= j < mesh.colors.size() ? FbxVertexList::Colors << j : 0u;
			}

			FbxVertex vertex;
			bool overInfluenced = false, uninfluenced = false;
			auto emitNotes = [&] {
				if (overInfluenced)
					aResult.AddNote(FbxImportNote::TooManyInfluences);
				if (uninfluenced)
					aResult.AddNote(FbxImportNote::NoInfluences);
			};

			if (!aWeld)
			{
				subMesh.vertices.Reserve(slotPolygons * 3, groups);
				for (int32_t p = 0; p < polygonCount; ++p)
				{
					if (!inSlot(p, slotMaterial))
						continue;
					for (int32_t k = 0; k < 3; ++k)
					{
						if (!assemble(p, k, vertex, overInfluenced, uninfluenced))
						{
							aResult.error = "Invalid Reference Mode!";
							return false;
						}
						subMesh.indices.push_back(static_cast<uint32_t>(subMesh.vertices.size()));
						subMesh.vertices.push_back(vertex);
						emitNotes();
					}
				}
			}
			else
			{
				// Pass 1: corners with equal keys (control point and element
				// entries) are one candidate vertex; indices hold candidates.
				constexpr uint32_t none = UINT32_MAX;
				std::vector<uint32_t> firstOfPoint(mesh.controlPoints.size(), none); // control point -> newest candidate
				std::vector<uint32_t> nextOfPoint;                                    // candidate -> older candidate of its point
				// candidate -> its first corner, p * 4 + k (a file's arrays hold
				// far fewer than 2^30 polygons); pass 2 puts the welded index in
				// its place. Both lists grow by a quarter from the control point
				// count, which a smooth mesh's candidates match.
				std::vector<uint32_t> candidateCorner;
				candidateCorner.reserve(mesh.controlPoints.size());
				nextOfPoint.reserve(mesh.controlPoints.size());
				for (int32_t p = 0; p < polygonCount; ++p)
				{
					if (!inSlot(p, slotMaterial))
						continue;
					for (int32_t k = 0; k < 3; ++k)
					{
						const int32_t c = mesh.PolygonVertex(p, k);
						uint32_t candidate = firstOfPoint[static_cast<size_t>(c)];
						while (candidate != none && !keys.SameKey(p, k, static_cast<int32_t>(candidateCorner[candidate] >> 2), static_cast<int32_t>(candidateCorner[candidate] & 3)))
							candidate = nextOfPoint[candidate];
						if (candidate == none)
						{
							candidate = static_cast<uint32_t>(candidateCorner.size());
							if (candidateCorner.size() == candidateCorner.capacity())
							{
								candidateCorner.reserve(candidateCorner.size() + candidateCorner.size() / 4 + 16);
								nextOfPoint.reserve(candidateCorner.capacity());
							}
							candidateCorner.push_back(static_cast<uint32_t>(p) << 2 | static_cast<uint32_t>(k));
							nextOfPoint.push_back(firstOfPoint[static_cast<size_t>(c)]);
							firstOfPoint[static_cast<size_t>(c)] = candidate;
						}
						subMesh.indices.push_back(candidate);
					}
				}
				// Swapped out, not assigned {}: that would keep their capacity.
				std::vector<uint32_t>().swap(firstOfPoint);
				std::vector<uint32_t>().swap(nextOfPoint);

				// Pass 2: assemble each candidate once, in corner order so the
				// first corner's vertex is the one a weld keeps.
				subMesh.vertices.Reserve(candidateCorner.size(), groups);
				std::vector<uint8_t> candidateNotes(skinned ? candidateCorner.size() : 0);
				for (size_t i = 0; i < candidateCorner.size(); ++i)
				{
					const int32_t p = static_cast<int32_t>(candidateCorner[i] >> 2), k = static_cast<int32_t>(candidateCorner[i] & 3);
					if (!assemble(p, k, vertex, overInfluenced, uninfluenced))
					{
						aResult.error = "Invalid Reference Mode!";
						return false;
					}
					subMesh.vertices.push_back(vertex);
					if (skinned)
						candidateNotes[i] = static_cast<uint8_t>((overInfluenced ? 1 : 0) | (uninfluenced ? 2 : 0));
				}
				// The mesh's arrays are read no more after its last slot: they
				// go before the weld table comes (the import's heap peak).
				if (aSpent == &mesh && slot + 1 == slotCount)
					ReleaseMeshArrays(*aSpent);

				// Pass 3: weld equal vertices, compacting the list in place; a
				// kept vertex moves only to a place already read.
				FbxWeldMap table(candidateCorner.size());
				uint32_t kept = 0;
				for (size_t i = 0; i < candidateCorner.size(); ++i)
				{
					vertex = subMesh.vertices[i];
					bool added = false;
					candidateCorner[i] = table.FindOrAdd(subMesh.vertices, vertex, HashFbxVertex(vertex), kept, added);
					if (!added)
						continue;
					if (i != kept)
						subMesh.vertices.CopyVertex(i, kept);
					++kept;
					if (skinned)
					{
						overInfluenced = (candidateNotes[i] & 1) != 0;
						uninfluenced = (candidateNotes[i] & 2) != 0;
						emitNotes();
					}
				}
				subMesh.vertices.resize(kept);
				for (uint32_t& index : subMesh.indices)
					index = candidateCorner[index];
			}
			if (!subMesh.vertices.empty())
				aOut.push_back(std::move(subMesh));
		}
		return true;
	}
}
