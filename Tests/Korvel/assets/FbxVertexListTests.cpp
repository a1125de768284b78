#include <Korvel/assets/FbxVertexList.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Korvel;

namespace
{
	bool SameBits(const FbxVertex& aA, const FbxVertex& aB) { return std::memcmp(&aA, &aB, sizeof(FbxVertex)) == 0; }
}

// Vertices that each bring a group the list has not held yet (so every push
// repacks what is stored), with values a careless copy would lose: -0, a w
// other than 1, the last UV and colour sets, bone index 0 with a weight.
TEST(FbxVertexList, ReadsBackEveryVertexBitForBitAcrossRepacking)
{
	const std::vector<std::function<void(FbxVertex&)>> fills = {
		[](FbxVertex&) {},
		[](FbxVertex& v) { v.position = { 1.5f, -0.0f, 3.0f, 1.0f }; },
		[](FbxVertex& v) { v.uvs[0] = { 0.25f, 0.75f }; v.normal = { 0, 1, 0 }; },
		[](FbxVertex& v) { v.tangent = { -0.0f, 0, 0 }; },
		[](FbxVertex& v) { v.position[3] = 0.0f; },
		[](FbxVertex& v) { v.uvs[3] = { 9, 8 }; v.colors[3] = { 0, 0, 0, 1 }; },
		[](FbxVertex& v) { v.binormal = { 0, 0, 1 }; v.colors[1] = { 0.5f, 0, 0, 0 }; },
		[](FbxVertex& v) { v.boneIndices = { 0, 0, 0, 0 }; v.boneWeights = { 1, 0, 0, 0 }; },
		[](FbxVertex& v) { v.boneIndices = { 3, 2, 0, 0 }; v.boneWeights = { 0.5f, 0.5f, 0, 0 }; v.uvs[1] = { 1, 1 }; },
	};
	std::vector<FbxVertex> expected;
	FbxVertexList list;
	for (size_t i = 0; i < fills.size(); ++i)
	{
		FbxVertex v;
		v.position[0] = static_cast<float>(i);
		fills[i](v);
		expected.push_back(v);
		list.push_back(v);
		for (size_t j = 0; j <= i; ++j)
			ASSERT_TRUE(SameBits(list[j], expected[j])) << "vertex " << j << " after pushing " << i;
	}
	size_t at = 0;
	for (const FbxVertex& v : list)
		EXPECT_TRUE(SameBits(v, expected[at++]));
	EXPECT_EQ(at, expected.size());

	list.resize(3);
	ASSERT_EQ(list.size(), 3u);
	EXPECT_TRUE(SameBits(list[2], expected[2]));
	list.resize(5);
	EXPECT_TRUE(SameBits(list[4], FbxVertex{}));
}

// A static mesh's vertex (position, one UV set, normal, tangent, binormal)
// keeps 14 words, whether its groups were announced or found on the way.
TEST(FbxVertexList, StoresOnlyTheGroupsItsVerticesUse)
{
	FbxVertex v;
	v.position = { 1, 2, 3, 1 };
	v.uvs[0] = { 0.5f, 0.5f };
	v.normal = { 0, 1, 0 };
	v.tangent = { 1, 0, 0 };
	v.binormal = { 0, 0, 1 };
	for (bool announced : { false, true })
	{
		FbxVertexList list;
		if (announced)
			list.Reserve(100, FbxVertexList::UVs | FbxVertexList::Normal | FbxVertexList::Tangent | FbxVertexList::Binormal);
		for (int i = 0; i < 100; ++i)
			list.push_back(v);
		EXPECT_EQ(list.GetGroups(), FbxVertexList::UVs | FbxVertexList::Normal | FbxVertexList::Tangent | FbxVertexList::Binormal);
		EXPECT_GE(list.CapacityBytes(), 100 * 14 * sizeof(float));
		if (announced)
		{
			EXPECT_EQ(list.CapacityBytes(), 100 * 14 * sizeof(float));
		}
		EXPECT_TRUE(SameBits(list[99], v));
		EXPECT_EQ(list.PositionAt(42), (std::array<float, 3>{ 1, 2, 3 }));
	}
}
