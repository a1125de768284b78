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

	uint64_t HashFbxPosition(const std::array<float, 4>& aPosition)
	{
		uint64_t seed = 0;
		for (int i = 0; i < 3; ++i)
			CombineFloat(seed, aPosition[i]);
		return seed;
	}

	uint64_t HashFbxVertex(const FbxVertex& aVertex)
	{
		uint64_t seed = HashFbxPosition(aVertex.position);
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

	bool SameWeldedPosition(const std::array<float, 4>& aA, const std::array<float, 4>& aB)
	{
		for (int i = 0; i < 3; ++i)
			if (!SameFloat(aA[i], aB[i]))
				return false;
		return true;
	}

	bool SameWeldedVertex(const FbxVertex& aA, const FbxVertex& aB)
	{
		if (!SameWeldedPosition(aA.position, aB.position))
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

	uint32_t FbxWeldMap::FindOrAdd(const std::vector<std::array<float, 4>>& aPositions, const std::array<float, 4>& aPosition, uint64_t aHash, uint32_t aNewIndex, bool& outAdded)
	{
		return FindOrAddIn(aPositions, aPosition, aHash, aNewIndex, outAdded);
	}

	namespace
	{
		bool SameWelded(const FbxVertex& aA, const FbxVertex& aB) { return SameWeldedVertex(aA, aB); }
		bool SameWelded(const std::array<float, 4>& aA, const std::array<float, 4>& aB) { return SameWeldedPosition(aA, aB); }
	}

	template <typename List, typename Value>
	uint32_t FbxWeldMap::FindOrAddIn(const List& aVertices, const Value& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded)
	{
		if ((myCount + 1) * 2 > mySlots.size())
			Grow();
		size_t slot = static_cast<size_t>(aHash) & (mySlots.size() - 1);
		for (; mySlots[slot] != theEmpty; slot = (slot + 1) & (mySlots.size() - 1))
		{
			const uint32_t index = mySlots[slot];
			if (myHashes[index] == aHash && SameWelded(aVertices[index], aVertex))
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

	namespace
	{
		// Control point -> its influences, in the order they were added.
		using SkinTable = std::vector<std::vector<Influence>>;

		// What assembling one vertex found worth a note.
		struct InfluenceNotes
		{
			bool overInfluenced = false;
			bool uninfluenced = false;

			void AddTo(FbxImportResult& aResult) const
			{
				if (overInfluenced)
					aResult.AddNote(FbxImportNote::TooManyInfluences);
				if (uninfluenced)
					aResult.AddNote(FbxImportNote::NoInfluences);
			}
			// Kept per welding candidate in a byte until the weld decides
			// which vertices are emitted.
			uint8_t Packed() const { return static_cast<uint8_t>((overInfluenced ? 1 : 0) | (uninfluenced ? 2 : 0)); }
			static InfluenceNotes Unpacked(uint8_t aBits) { return { (aBits & 1) != 0, (aBits & 2) != 0 }; }
		};

		// The skin table of a mesh node; sets the offset of each bone that a
		// cluster links.
		SkinTable BuildSkinTable(const Fbx::Node& aNode, FbxSkeleton& aSkeleton)
		{
			const Fbx::Mesh& mesh = *aNode.mesh;
			SkinTable skinTable(mesh.controlPoints.size());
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
			return skinTable;
		}

		// Assembles the vertex of one corner from the mesh's control points,
		// layer elements and skin table.
		class CornerAssembler
		{
		public:
			// Without a skeleton (aSkinned false) the skin table is empty.
			CornerAssembler(const Fbx::Mesh& aMesh, SkinTable aSkinTable, bool aSkinned) : myMesh(aMesh), mySkinTable(std::move(aSkinTable)), mySkinned(aSkinned) {}

			bool IsSkinned() const { return mySkinned; }

			// The vertex of corner k of polygon p; false on an element that
			// cannot be read.
			bool Assemble(int32_t aP, int32_t aK, FbxVertex& aVertex, InfluenceNotes& aNotes) const
			{
				const int32_t c = myMesh.PolygonVertex(aP, aK);
				const int64_t v = myMesh.PolygonVertexIndex(aP, aK);
				aVertex = FbxVertex{};
				const Fbx::Vec4& point = myMesh.controlPoints[static_cast<size_t>(c)];
				aVertex.position = { static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z), static_cast<float>(point.w) };
				ReadUVs(aP, aK, aVertex);
				if (!ReadDirections(c, v, aVertex) || !ReadColours(c, v, aVertex))
					return false;
				aNotes = mySkinned ? ReadInfluences(c, aVertex) : InfluenceNotes{};
				return true;
			}

		private:
			// Each UV set through its own mapping and index array: a lightmap
			// set indexed apart from the first set keeps its own values.
			void ReadUVs(int32_t aP, int32_t aK, FbxVertex& aVertex) const
			{
				for (size_t j = 0; j < myMesh.uvs.size() && j < 4; ++j)
				{
					const auto uv = myMesh.uvs[j].DirectAt(myMesh.ElementEntry(myMesh.uvs[j], aP, aK));
					aVertex.uvs[j] = { static_cast<float>(uv[0]), static_cast<float>(1.0 - uv[1]) };
				}
			}

			// Normal, tangent and binormal, each from the first element of its kind.
			bool ReadDirections(int32_t aControlPoint, int64_t aCorner, FbxVertex& aVertex) const
			{
				std::array<double, 4> value{};
				bool read = false;
				const std::pair<const std::vector<Fbx::LayerElement>*, std::array<float, 3>*> directions[] = {
					{ &myMesh.normals, &aVertex.normal }, { &myMesh.tangents, &aVertex.tangent }, { &myMesh.binormals, &aVertex.binormal } };
				for (const auto& [elements, target] : directions)
				{
					if (elements->empty())
						continue;
					if (!ReadLayerValue(elements->front(), aControlPoint, aCorner, value, read))
						return false;
					if (read)
						*target = { static_cast<float>(value[0]), static_cast<float>(value[1]), static_cast<float>(value[2]) };
				}
				return true;
			}

			// Up to four colours; one whose mapping is not read stays opaque black.
			bool ReadColours(int32_t aControlPoint, int64_t aCorner, FbxVertex& aVertex) const
			{
				std::array<double, 4> value{};
				bool read = false;
				for (size_t j = 0; j < myMesh.colors.size() && j < 4; ++j)
				{
					value = { 0, 0, 0, 1 };
					if (!ReadLayerValue(myMesh.colors[j], aControlPoint, aCorner, value, read))
						return false;
					aVertex.colors[j] = { static_cast<float>(value[0]), static_cast<float>(value[1]), static_cast<float>(value[2]), static_cast<float>(value[3]) };
				}
				return true;
			}

			// The four heaviest influences of the control point; the weight of
			// the others is shared out among them.
			InfluenceNotes ReadInfluences(int32_t aControlPoint, FbxVertex& aVertex) const
			{
				InfluenceNotes notes;
				std::vector<Influence> influences = mySkinTable[static_cast<size_t>(aControlPoint)];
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
						notes.overInfluenced = true;
					}
				}
				for (size_t i = 0; i < influences.size() && i < 4; ++i)
				{
					aVertex.boneIndices[i] = static_cast<uint32_t>(influences[i].bone);
					aVertex.boneWeights[i] = influences[i].weight;
				}
				notes.uninfluenced = influences.empty();
				return notes;
			}

			const Fbx::Mesh& myMesh;
			const SkinTable mySkinTable;
			const bool mySkinned;
		};

		// The polygons of one material slot of a mesh node.
		class SlotPolygons
		{
		public:
			SlotPolygons(const Fbx::Node& aNode, size_t aSlot)
				: myNode(aNode)
				, myMesh(*aNode.mesh)
				, myElement(myMesh.materials.empty() ? nullptr : &myMesh.materials.front())
				, myMaterial(aNode.materials.empty() ? nullptr : aNode.materials[aSlot])
			{
			}

			const Fbx::Material* Material() const { return myMaterial; }

			// Only triangles are read: a polygon the triangulation could not
			// split has no three corners to stand for it. Without a material
			// element every polygon goes to every slot.
			bool Has(int32_t aP) const
			{
				if (myMesh.PolygonSize(aP) != 3)
					return false;
				const size_t materialCount = myNode.materials.size();
				if (materialCount > 0 && myElement)
				{
					const int64_t entry = myElement->mapping == Fbx::MappingMode::AllSame ? 0 : aP;
					const int64_t slotOfPolygon = entry < static_cast<int64_t>(myElement->indices.size()) ? myElement->indices[static_cast<size_t>(entry)] : -1;
					const Fbx::Material* polygonMaterial = slotOfPolygon >= 0 && static_cast<size_t>(slotOfPolygon) < materialCount ? myNode.materials[static_cast<size_t>(slotOfPolygon)] : nullptr;
					if (polygonMaterial != myMaterial)
						return false;
				}
				return true;
			}

			size_t Count() const
			{
				size_t count = 0;
				for (int32_t p = 0; p < myMesh.PolygonCount(); ++p)
					count += Has(p) ? 1 : 0;
				return count;
			}

		private:
			const Fbx::Node& myNode;
			const Fbx::Mesh& myMesh;
			const Fbx::MaterialElement* myElement;
			const Fbx::Material* myMaterial;
		};

		// The first place of the material in the scene's list; 0 for none.
		int32_t SceneMaterialIndex(const Fbx::Scene& aScene, const Fbx::Material* aMaterial)
		{
			if (!aMaterial)
				return 0;
			const std::vector<Fbx::Material*>& materials = aScene.GetMaterials();
			const auto it = std::find(materials.begin(), materials.end(), aMaterial);
			return it == materials.end() ? 0 : static_cast<int32_t>(it - materials.begin());
		}

		// The groups the mesh's elements fill, known before any vertex comes:
		// the packed list never repacks on the way.
		uint32_t VertexGroups(const Fbx::Mesh& aMesh, bool aSkinned)
		{
			uint32_t groups = 0;
			const std::pair<bool, uint32_t> present[] = { { !aMesh.normals.empty(), FbxVertexList::Normal }, { !aMesh.tangents.empty(), FbxVertexList::Tangent },
				{ !aMesh.binormals.empty(), FbxVertexList::Binormal }, { aSkinned, FbxVertexList::Skin } };
			for (const auto& [has, group] : present)
				groups |= has ? group : 0u;
			for (uint32_t j = 0; j < 4; ++j)
			{
				groups |= j < aMesh.uvs.size() ? FbxVertexList::UVs << j : 0u;
				groups |= j < aMesh.colors.size() ? FbxVertexList::Colors << j : 0u;
			}
			return groups;
		}

		// Without welding: one vertex per corner, its notes as it comes.
		bool ReadEveryCorner(const Fbx::Mesh& aMesh, const CornerAssembler& aAssembler, const SlotPolygons& aPolygons, size_t aPolygonCount, uint32_t aGroups,
			FbxSubMesh& aSubMesh, FbxImportResult& aResult)
		{
			aSubMesh.vertices.Reserve(aPolygonCount * 3, aGroups);
			FbxVertex vertex;
			InfluenceNotes notes;
			for (int32_t p = 0; p < aMesh.PolygonCount(); ++p)
			{
				if (!aPolygons.Has(p))
					continue;
				for (int32_t k = 0; k < 3; ++k)
				{
					if (!aAssembler.Assemble(p, k, vertex, notes))
						return false;
					aSubMesh.indices.push_back(static_cast<uint32_t>(aSubMesh.vertices.size()));
					aSubMesh.vertices.push_back(vertex);
					notes.AddTo(aResult);
				}
			}
			return true;
		}

		// Welding, pass 1: corners with equal keys (control point and element
		// entries) are one candidate vertex; the sub-mesh's indices hold
		// candidates. Returns each candidate's first corner, p * 4 + k (a
		// file's arrays hold far fewer than 2^30 polygons).
		std::vector<uint32_t> GatherCandidates(const Fbx::Mesh& aMesh, const CornerKeys& aKeys, const SlotPolygons& aPolygons, std::vector<uint32_t>& aIndices)
		{
			constexpr uint32_t none = UINT32_MAX;
			std::vector<uint32_t> firstOfPoint(aMesh.controlPoints.size(), none); // control point -> newest candidate
			std::vector<uint32_t> nextOfPoint;                                     // candidate -> older candidate of its point
			// Both lists grow by a quarter from the control point count, which
			// a smooth mesh's candidates match.
			std::vector<uint32_t> candidateCorner;
			candidateCorner.reserve(aMesh.controlPoints.size());
			nextOfPoint.reserve(aMesh.controlPoints.size());
			for (int32_t p = 0; p < aMesh.PolygonCount(); ++p)
			{
				if (!aPolygons.Has(p))
					continue;
				for (int32_t k = 0; k < 3; ++k)
				{
					const int32_t c = aMesh.PolygonVertex(p, k);
					uint32_t candidate = firstOfPoint[static_cast<size_t>(c)];
					while (candidate != none && !aKeys.SameKey(p, k, static_cast<int32_t>(candidateCorner[candidate] >> 2), static_cast<int32_t>(candidateCorner[candidate] & 3)))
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
					aIndices.push_back(candidate);
				}
			}
			return candidateCorner;
		}

		// Welding, pass 2: each candidate assembled once, in corner order so
		// the first corner's vertex is the one a weld keeps. aNotes gets each
		// candidate's notes when the mesh is skinned.
		bool AssembleCandidates(const CornerAssembler& aAssembler, const std::vector<uint32_t>& aCandidateCorner, uint32_t aGroups, FbxVertexList& aVertices,
			std::vector<uint8_t>& aNotes)
		{
			aVertices.Reserve(aCandidateCorner.size(), aGroups);
			aNotes.resize(aAssembler.IsSkinned() ? aCandidateCorner.size() : 0);
			FbxVertex vertex;
			InfluenceNotes notes;
			for (size_t i = 0; i < aCandidateCorner.size(); ++i)
			{
				const int32_t p = static_cast<int32_t>(aCandidateCorner[i] >> 2), k = static_cast<int32_t>(aCandidateCorner[i] & 3);
				if (!aAssembler.Assemble(p, k, vertex, notes))
					return false;
				aVertices.push_back(vertex);
				if (aAssembler.IsSkinned())
					aNotes[i] = notes.Packed();
			}
			return true;
		}

		// Welding, pass 3: equal vertices become one, compacting the list in
		// place (a kept vertex moves only to a place already read); the
		// indices then name welded vertices. Notes count the kept vertices.
		void WeldCandidates(std::vector<uint32_t>& aCandidateCorner, const std::vector<uint8_t>& aNotes, FbxSubMesh& aSubMesh, FbxImportResult& aResult)
		{
			FbxWeldMap table(aCandidateCorner.size());
			uint32_t kept = 0;
			FbxVertex vertex;
			for (size_t i = 0; i < aCandidateCorner.size(); ++i)
			{
				vertex = aSubMesh.vertices[i];
				bool added = false;
				// The candidate's corner is read no more: its place takes the
				// welded index.
				aCandidateCorner[i] = table.FindOrAdd(aSubMesh.vertices, vertex, HashFbxVertex(vertex), kept, added);
				if (!added)
					continue;
				if (i != kept)
					aSubMesh.vertices.CopyVertex(i, kept);
				++kept;
				if (!aNotes.empty())
					InfluenceNotes::Unpacked(aNotes[i]).AddTo(aResult);
			}
			aSubMesh.vertices.resize(kept);
			for (uint32_t& index : aSubMesh.indices)
				index = aCandidateCorner[index];
		}
	}

	bool ExtractSubMeshes(const Fbx::Scene& aScene, const Fbx::Node& aNode, FbxSkeleton& aSkeleton, FbxImportResult& aResult, std::vector<FbxSubMesh>& aOut, bool aWeld, Fbx::Mesh* aSpent)
	{
		const Fbx::Mesh& mesh = *aNode.mesh;
		const bool skinned = !aSkeleton.bones.empty();
		const CornerAssembler assembler(mesh, skinned ? BuildSkinTable(aNode, aSkeleton) : SkinTable{}, skinned);
		const CornerKeys keys(mesh);
		const uint32_t groups = VertexGroups(mesh, skinned);
		const size_t slotCount = std::max<size_t>(aNode.materials.size(), 1);
		for (size_t slot = 0; slot < slotCount; ++slot)
		{
			const SlotPolygons polygons(aNode, slot);
			FbxSubMesh subMesh;
			subMesh.name = aNode.name;
			subMesh.materialIndex = SceneMaterialIndex(aScene, polygons.Material());
			const size_t polygonCount = polygons.Count();
			subMesh.indices.reserve(polygonCount * 3);
			bool read = true;
			if (!aWeld)
				read = ReadEveryCorner(mesh, assembler, polygons, polygonCount, groups, subMesh, aResult);
			else
			{
				std::vector<uint32_t> candidateCorner = GatherCandidates(mesh, keys, polygons, subMesh.indices);
				std::vector<uint8_t> notes;
				read = AssembleCandidates(assembler, candidateCorner, groups, subMesh.vertices, notes);
				// The mesh's arrays are read no more after its last slot: they
				// go before the weld table comes (the import's heap peak).
				if (read && aSpent == &mesh && slot + 1 == slotCount)
					ReleaseMeshArrays(*aSpent);
				if (read)
					WeldCandidates(candidateCorner, notes, subMesh, aResult);
			}
			if (!read)
			{
				aResult.error = "Invalid Reference Mode!";
				return false;
			}
			if (!subMesh.vertices.empty())
				aOut.push_back(std::move(subMesh));
		}
		return true;
	}
}
