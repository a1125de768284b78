/*
 * Packs FbxVertex records into one flat word array: each vertex stores x, y and z, then only the
 * groups in myGroups, always in the order w, colour sets 0 to 3, UV sets 0 to 3, normal, tangent,
 * binormal, bone indices, weights. GroupsOf finds the groups a vertex sets. push_back calls Widen
 * when a new vertex brings a group, which re-encodes every stored vertex at the wider stride.
 * Decode reads words in Encode's order, so the two must change together.
 */
#include <Korvel/assets/FbxVertexList.h>

#include <algorithm>
#include <cstring>

namespace Korvel
{
	namespace
	{
		// Compares raw bits, not values, so -0.0f counts as set and NaN payloads survive the round
		// trip.
		uint32_t Bits(float aValue)
		{
			uint32_t bits = 0;
			std::memcpy(&bits, &aValue, sizeof(bits));
			return bits;
		}

		template <size_t N>
		bool AnyBits(const std::array<float, N>& aValues)
		{
			for (float v : aValues)
				if (Bits(v) != 0)
					return true;
			return false;
		}

		// N * 4 assumes four-byte elements; this holds for both float and uint32_t arrays.
		template <typename T, size_t N>
		uint32_t* Put(const std::array<T, N>& aValues, uint32_t* aOut)
		{
			std::memcpy(aOut, aValues.data(), N * 4);
			return aOut + N;
		}

		template <typename T, size_t N>
		const uint32_t* Take(const uint32_t* aIn, std::array<T, N>& aValues)
		{
			std::memcpy(aValues.data(), aIn, N * 4);
			return aIn + N;
		}
	}

	uint32_t FbxVertexList::GroupsOf(const FbxVertex& aVertex)
	{
		// Only a w whose bits differ from 1.0f, the record's default, needs storing.
		uint32_t groups = Bits(aVertex.position[3]) != Bits(1.0f) ? static_cast<uint32_t>(PositionW) : 0u;
		for (uint32_t j = 0; j < 4; ++j)
		{
			groups |= AnyBits(aVertex.colors[j]) ? Colors << j : 0;
			groups |= AnyBits(aVertex.uvs[j]) ? UVs << j : 0;
		}
		groups |= AnyBits(aVertex.normal) ? static_cast<uint32_t>(Normal) : 0u;
		groups |= AnyBits(aVertex.tangent) ? static_cast<uint32_t>(Tangent) : 0u;
		groups |= AnyBits(aVertex.binormal) ? static_cast<uint32_t>(Binormal) : 0u;
		// Indices and weights form one eight-word group, set when either part is nonzero.
		bool skin = AnyBits(aVertex.boneWeights);
		for (uint32_t b : aVertex.boneIndices)
			skin = skin || b != 0;
		return groups | (skin ? static_cast<uint32_t>(Skin) : 0u);
	}

	void FbxVertexList::Encode(const FbxVertex& aVertex, uint32_t aGroups, uint32_t* aOut)
	{
		const std::array<float, 3> xyz{ aVertex.position[0], aVertex.position[1], aVertex.position[2] };
		aOut = Put(xyz, aOut);
		if (aGroups & PositionW)
			*aOut++ = Bits(aVertex.position[3]);
		for (uint32_t j = 0; j < 4; ++j)
			if (aGroups & (Colors << j))
				aOut = Put(aVertex.colors[j], aOut);
		for (uint32_t j = 0; j < 4; ++j)
			if (aGroups & (UVs << j))
				aOut = Put(aVertex.uvs[j], aOut);
		if (aGroups & Normal)
			aOut = Put(aVertex.normal, aOut);
		if (aGroups & Tangent)
			aOut = Put(aVertex.tangent, aOut);
		if (aGroups & Binormal)
			aOut = Put(aVertex.binormal, aOut);
		if (aGroups & Skin)
		{
			aOut = Put(aVertex.boneIndices, aOut);
			Put(aVertex.boneWeights, aOut);
		}
	}

	void FbxVertexList::Decode(const uint32_t* aIn, uint32_t aGroups, FbxVertex& aOut)
	{
		// x, y and z lead every stride with no group bit; PositionAt relies on this.
		std::memcpy(aOut.position.data(), aIn, 3 * 4);
		aIn += 3;
		if (aGroups & PositionW)
			std::memcpy(&aOut.position[3], aIn++, 4);
		// Fields of groups absent from aGroups are left untouched; operator[] passes a fresh
		// record, so they read as defaults.
		for (uint32_t j = 0; j < 4; ++j)
			if (aGroups & (Colors << j))
				aIn = Take(aIn, aOut.colors[j]);
		for (uint32_t j = 0; j < 4; ++j)
			if (aGroups & (UVs << j))
				aIn = Take(aIn, aOut.uvs[j]);
		if (aGroups & Normal)
			aIn = Take(aIn, aOut.normal);
		if (aGroups & Tangent)
			aIn = Take(aIn, aOut.tangent);
		if (aGroups & Binormal)
			aIn = Take(aIn, aOut.binormal);
		if (aGroups & Skin)
		{
			aIn = Take(aIn, aOut.boneIndices);
			Take(aIn, aOut.boneWeights);
		}
	}

	void FbxVertexList::Widen(uint32_t aGroups, size_t aCapacity)
	{
		// 3 + 1 + 16 + 8 + 9 + 8 = 45 words: all groups together must span the whole record.
		static_assert(StrideOf(0) == 3 && StrideOf(theAllGroups) * 4 == sizeof(FbxVertex));
		std::vector<uint32_t> words;
		words.reserve(aCapacity * StrideOf(aGroups));
		words.resize(myCount * StrideOf(aGroups));
		// operator[] still decodes with the old myGroups, so myGroups may change only after this
		// loop.
		for (size_t i = 0; i < myCount; ++i)
			Encode((*this)[i], aGroups, words.data() + i * StrideOf(aGroups));
		myWords = std::move(words);
		myGroups = aGroups;
	}

	void FbxVertexList::Reserve(size_t aCount, uint32_t aGroups)
	{
		// Groups only grow; masking drops stray bits that would skew StrideOf.
		aGroups = (aGroups | myGroups) & theAllGroups;
		if (aGroups != myGroups)
			Widen(aGroups, std::max(aCount, myCount));
		else
			myWords.reserve(aCount * Stride());
	}

	void FbxVertexList::resize(size_t aCount)
	{
		if (aCount <= myCount)
		{
			// Shrinking keeps the groups, so the stride stays wide.
			myWords.resize(aCount * Stride());
			myCount = aCount;
			return;
		}
		myWords.reserve(aCount * Stride());
		// A default vertex has no groups, so appending it never widens.
		const FbxVertex blank{};
		while (myCount < aCount)
			push_back(blank);
	}

	void FbxVertexList::clear()
	{
		myWords.clear();
		myCount = 0;
	}

	void FbxVertexList::push_back(const FbxVertex& aVertex)
	{
		const uint32_t groups = GroupsOf(aVertex);
		// A list of bare positions (stride 3) given a vertex with a normal becomes stride 6, and
		// earlier vertices are re-encoded.
		if ((groups & ~myGroups) != 0)
			Widen(myGroups | groups, std::max(capacity(), myCount + 1));
		const size_t stride = Stride();
		myWords.resize(myWords.size() + stride);
		Encode(aVertex, myGroups, myWords.data() + myCount * stride);
		++myCount;
	}

	void FbxVertexList::CopyVertex(size_t aFrom, size_t aTo)
	{
		const size_t stride = Stride();
		// memmove tolerates aFrom == aTo; both indices must be below size().
		std::memmove(myWords.data() + aTo * stride, myWords.data() + aFrom * stride, stride * sizeof(uint32_t));
	}

	FbxVertex FbxVertexList::operator[](size_t aIndex) const
	{
		FbxVertex vertex;
		Decode(myWords.data() + aIndex * Stride(), myGroups, vertex);
		return vertex;
	}

	std::array<float, 3> FbxVertexList::PositionAt(size_t aIndex) const
	{
		std::array<float, 3> xyz;
		std::memcpy(xyz.data(), myWords.data() + aIndex * Stride(), sizeof(xyz));
		return xyz;
	}
}
