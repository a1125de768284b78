#pragma once
// The vertices of one imported sub-mesh, packed: each vertex keeps only the
// attribute groups some vertex of the list uses, so a mesh without skin,
// colours or extra UV sets spends nothing on them (a typical static mesh
// takes 14 of the full record's 45 words). Values are kept bit for bit; a
// vertex reads back as the full record.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Korvel
{
	// 45 four-byte words: the importer's vertex before it becomes a MeshVertex.
	struct FbxVertex
	{
		std::array<float, 4> position{ 0, 0, 0, 1 };
		std::array<std::array<float, 4>, 4> colors{};
		std::array<std::array<float, 2>, 4> uvs{};
		std::array<float, 3> normal{};
		std::array<float, 3> tangent{};
		std::array<float, 3> binormal{};
		std::array<uint32_t, 4> boneIndices{};
		std::array<float, 4> boneWeights{};
	};
	static_assert(sizeof(FbxVertex) == 45 * 4);

	class FbxVertexList
	{
	public:
		// Attribute groups beyond x, y and z; a group no vertex holds reads
		// back as the record's default (w = 1, everything else 0).
		enum Group : uint32_t
		{
			PositionW = 1u << 0,
			Colors = 1u << 1,   // set j: Colors << j
			UVs = 1u << 5,      // set j: UVs << j
			Normal = 1u << 9,
			Tangent = 1u << 10,
			Binormal = 1u << 11,
			Skin = 1u << 12,    // bone indices and weights
		};

		class Iterator
		{
		public:
			using iterator_category = std::input_iterator_tag;
			using value_type = FbxVertex;
			using difference_type = std::ptrdiff_t;
			using pointer = void;
			using reference = FbxVertex;

			Iterator(const FbxVertexList& aList, size_t aIndex) : myList(&aList), myIndex(aIndex) {}
			FbxVertex operator*() const { return (*myList)[myIndex]; }
			Iterator& operator++()
			{
				++myIndex;
				return *this;
			}
			bool operator==(const Iterator& aOther) const { return myIndex == aOther.myIndex; }
			bool operator!=(const Iterator& aOther) const { return myIndex != aOther.myIndex; }

		private:
			const FbxVertexList* myList;
			size_t myIndex;
		};

		size_t size() const { return myCount; }
		bool empty() const { return myCount == 0; }
		// Room for vertices of the present groups.
		size_t capacity() const { return myWords.capacity() / Stride(); }
		size_t CapacityBytes() const { return myWords.capacity() * sizeof(uint32_t); }
		uint32_t GetGroups() const { return myGroups; }

		// Room for aCount vertices holding at least aGroups (groups the
		// caller knows its vertices carry: no repacking once they come).
		void Reserve(size_t aCount, uint32_t aGroups);
		void reserve(size_t aCount) { Reserve(aCount, myGroups); }
		void resize(size_t aCount);
		void clear();

		void push_back(const FbxVertex& aVertex);
		// Copies vertex aFrom over vertex aTo (welding compacts the list in place).
		void CopyVertex(size_t aFrom, size_t aTo);
		FbxVertex operator[](size_t aIndex) const;
		std::array<float, 3> PositionAt(size_t aIndex) const;

		Iterator begin() const { return Iterator(*this, 0); }
		Iterator end() const { return Iterator(*this, myCount); }

		// The groups in which aVertex differs from the record's defaults.
		static uint32_t GroupsOf(const FbxVertex& aVertex);

	private:
		size_t Stride() const { return StrideOf(myGroups); }
		static constexpr size_t StrideOf(uint32_t aGroups)
		{
			const auto count = [aGroups](uint32_t aMask) { return static_cast<size_t>(std::popcount(aGroups & aMask)); };
			return 3 + count(PositionW) + 4 * count(Colors * 0xfu) + 2 * count(UVs * 0xfu) + 3 * count(Normal | Tangent | Binormal) + 8 * count(Skin);
		}
		// Rewrites the stored vertices with aGroups added.
		void Widen(uint32_t aGroups, size_t aCapacity);
		static void Encode(const FbxVertex& aVertex, uint32_t aGroups, uint32_t* aOut);
		static void Decode(const uint32_t* aIn, uint32_t aGroups, FbxVertex& aOut);

		static constexpr uint32_t theAllGroups = (1u << 13) - 1;

		std::vector<uint32_t> myWords;
		size_t myCount = 0;
		uint32_t myGroups = 0;
	};
}
