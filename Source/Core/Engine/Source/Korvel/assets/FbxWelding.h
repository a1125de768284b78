#pragma once
// Welding of importer vertices: the vertex hash finds candidates, and only
// a vertex equal in every hashed field (w and the sign of zero aside) is
// shared, so two vertices whose hashes collide stay apart.
#include <Korvel/assets/FbxImportTypes.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Korvel
{
	bool SameWeldedVertex(const FbxVertex& aA, const FbxVertex& aB);
	// The same for positions alone (x, y and z; w aside), as a navigation
	// mesh welds them; their hash is the one a vertex's hash starts from.
	bool SameWeldedPosition(const std::array<float, 4>& aA, const std::array<float, 4>& aB);
	uint64_t HashFbxPosition(const std::array<float, 4>& aPosition);

	// Hash -> vertex index over one vertex list, open addressing; vertices
	// with equal hashes sit side by side.
	class FbxWeldMap
	{
	public:
		explicit FbxWeldMap(size_t aExpected);

		// The index of a vertex of aVertices equal to aVertex; otherwise
		// records aVertex's hash under aNewIndex (where the caller stores it)
		// and returns aNewIndex with outAdded set.
		uint32_t FindOrAdd(const std::vector<FbxVertex>& aVertices, const FbxVertex& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded);
		uint32_t FindOrAdd(const FbxVertexList& aVertices, const FbxVertex& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded);
		uint32_t FindOrAdd(const std::vector<std::array<float, 4>>& aPositions, const std::array<float, 4>& aPosition, uint64_t aHash, uint32_t aNewIndex, bool& outAdded);

	private:
		template <typename List, typename Value>
		uint32_t FindOrAddIn(const List& aVertices, const Value& aVertex, uint64_t aHash, uint32_t aNewIndex, bool& outAdded);
		void Grow();

		static constexpr uint32_t theEmpty = UINT32_MAX;
		std::vector<uint32_t> mySlots;
		std::vector<uint64_t> myHashes; // by vertex index
		size_t myCount = 0;
	};
}
