#include <Korvel/assets/AnimationAsset.h>
#include <Korvel/assets/CollisionFitting.h>
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>

#include "FbxTestFiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace Korvel;
using namespace Korvel::FbxTest;

namespace
{
	class FbxAssets : public FbxFiles
	{
	protected:
		void SetUp() override
		{
			FbxFiles::SetUp();
			FbxLoader::Get();
		}

		template <typename T>
		bool Load(T& aAsset, const std::string& aName, const SceneWriter& aWriter)
		{
			aAsset.SetName(aName);
			return aAsset.Load(Write(aName + ".fbx", aWriter.Binary()));
		}
	};

	SceneWriter Crate()
	{
		SceneWriter w;
		w.AddMesh(w.AddNode("Crate", "Mesh"), Cube());
		AddTriangle(w, "UBX_Crate", 0, 100);
		AddTriangle(w, "UCX_Crate_Lid");
		AddTriangle(w, "UBX");
		AddTriangle(w, "ubx_Crate");
		return w;
	}
}

TEST_F(FbxAssets, MeshAssetSplitsRenderAndCollisionSubMeshes)
{
	MeshAsset asset;
	ASSERT_TRUE(Load(asset, "SM_Crate", Crate()));
	const auto& render = asset.GetRenderMesh().GetSubMeshes();
	const auto& collision = asset.GetCollisionMesh().GetSubMeshes();
	struct Range { SubMeshKind kind; uint32_t vertexOffset, indexOffset, vertexCount, indexCount; };
	const Range expectedRender[] = { { SubMeshKind::Render, 0, 0, 24, 36 }, { SubMeshKind::Render, 24, 36, 3, 3 }, { SubMeshKind::Render, 27, 39, 3, 3 } };
	const Range expectedCollision[] = { { SubMeshKind::Box, 0, 0, 3, 3 }, { SubMeshKind::Convex, 3, 3, 3, 3 } };
	auto check = [](const std::vector<SubMesh>& actual, std::span<const Range> expected) {
		ASSERT_EQ(actual.size(), expected.size());
		for (size_t i = 0; i < expected.size(); ++i)
		{
			SCOPED_TRACE(i);
			EXPECT_EQ(actual[i].kind, expected[i].kind);
			EXPECT_EQ(actual[i].vertexOffset, expected[i].vertexOffset);
			EXPECT_EQ(actual[i].indexOffset, expected[i].indexOffset);
			EXPECT_EQ(actual[i].vertexCount, expected[i].vertexCount);
			EXPECT_EQ(actual[i].indexCount, expected[i].indexCount);
		}
	};
	check(render, expectedRender);
	check(collision, expectedCollision);
	// Indices are raised by their sub-mesh's vertex offset.
	const auto& indices = asset.GetRenderMesh().GetIndices();
	ASSERT_EQ(indices.size(), 42u);
	EXPECT_EQ(*std::max_element(indices.begin(), indices.begin() + 36), 23u);
	EXPECT_EQ(indices[36], 24u);
	EXPECT_EQ(asset.GetCollisionMesh().GetIndices()[3], 3u);
	// Both meshes share the whole import's box and sphere.
	const Mesh::Box box{ -1, -1, -1, 101, 1, 1 };
	EXPECT_EQ(asset.GetRenderMesh().GetBox(), box);
	EXPECT_EQ(asset.GetCollisionMesh().GetBox(), box);
	EXPECT_FLOAT_EQ(asset.GetRenderMesh().GetSphere()[0], 50.0f);
	EXPECT_FLOAT_EQ(asset.GetRenderMesh().GetSphere()[3], 0.5f * std::sqrt(102.0f * 102.0f + 4.0f + 4.0f));
	EXPECT_EQ(asset.GetRenderMesh().GetName(), "SM_Crate");
	asset.SetMeshName("Renamed");
	EXPECT_EQ(asset.GetRenderMesh().GetName(), "Renamed");
	// The vertex record carries the importer's first UV set and colour.
	const MeshVertex& v = asset.GetRenderMesh().GetVertices()[0];
	EXPECT_EQ(v.uv0.y, 1.0f); // v flipped
	EXPECT_EQ(v.normal.z, -1.0f);
}

TEST_F(FbxAssets, NamesAreCheckedBeforeTheFile)
{
	const std::filesystem::path missing = myDir / "nothing.fbx";
	struct Case { const char* name; bool mesh, skeletal, navmesh, animation; };
	// The file does not exist, so every name the type accepts fails on the
	// import; the point is that refused names never get there.
	const Case cases[] = { { "sm_crate", false, false, false, false }, { "SM", false, false, false, false }, { "A_Floor_navmesh", false, false, false, false } };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		MeshAsset mesh;
		SkeletonMeshAsset skeletal;
		NavmeshAsset navmesh;
		AnimationAsset animation;
		mesh.SetName(c.name);
		skeletal.SetName(c.name);
		navmesh.SetName(c.name);
		animation.SetName(c.name);
		EXPECT_FALSE(mesh.Load(missing));
		EXPECT_FALSE(skeletal.Load(missing));
		EXPECT_FALSE(navmesh.Load(missing));
		EXPECT_FALSE(animation.Load(missing));
	}
	// The same file under a name of the right type loads; a wrong-case prefix does not.
	struct Typed { const char* name; bool loads; };
	for (const Typed t : { Typed{ "SM_Crate", true }, Typed{ "sm_crate", false }, Typed{ "SK_Crate", false } })
	{
		MeshAsset mesh;
		EXPECT_EQ(Load(mesh, t.name, Crate()), t.loads) << t.name;
	}
}

TEST_F(FbxAssets, CollisionOnlyFileLoadsWithAnEmptyRenderMesh)
{
	SceneWriter w;
	AddTriangle(w, "UCX_A");
	MeshAsset asset;
	ASSERT_TRUE(Load(asset, "SM_Hull", w));
	EXPECT_TRUE(asset.GetRenderMesh().GetSubMeshes().empty());
	EXPECT_EQ(asset.GetCollisionMesh().GetSubMeshes().size(), 1u);
}

TEST_F(FbxAssets, FailedReloadKeepsWhatTheAssetHeld)
{
	MeshAsset asset;
	ASSERT_TRUE(Load(asset, "SM_Crate", Crate()));
	EXPECT_FALSE(asset.Load(Write("SM_Crate.fbx", "garbage")));
	EXPECT_EQ(asset.GetRenderMesh().GetSubMeshes().size(), 3u);
	// A reload whose file has no collision node keeps the old collision mesh.
	SceneWriter renderOnly;
	AddTriangle(renderOnly, "Plain");
	ASSERT_TRUE(Load(asset, "SM_Crate", renderOnly));
	EXPECT_EQ(asset.GetRenderMesh().GetSubMeshes().size(), 1u);
	EXPECT_EQ(asset.GetCollisionMesh().GetSubMeshes().size(), 2u);
}

TEST_F(FbxAssets, SkeletalMeshBuildsBonesAndSockets)
{
	SceneWriter w;
	const int64_t root = w.AddNode("Root", "LimbNode");
	const int64_t spine = w.AddNode("Spine", "LimbNode", root);
	const int64_t head = w.AddNode("Head", "LimbNode", spine);
	w.AddNode("Head_skt", "Null", head);
	w.AddNode("Free_socket", "Null");
	const int64_t mesh = AddTriangle(w, "Body");
	ClusterSpec cluster;
	cluster.bone = head;
	cluster.indices = { 0, 1, 2 };
	cluster.weights = { 1, 1, 1 };
	cluster.transformLink[13] = 20.0;
	w.AddSkin(mesh + 1, { cluster });
	SkeletonMeshAsset asset;
	ASSERT_TRUE(Load(asset, "SK_Hero", w));
	const AnimatedModel::Skeleton& s = asset.GetSkeleton();
	ASSERT_EQ(s.bones.size(), 3u);
	struct Bone { const char* name; int32_t parent; std::vector<int32_t> children; const char* socket; };
	const Bone expected[] = { { "Root", -1, { 1 }, "" }, { "Spine", 0, { 2 }, "" }, { "Head", 1, {}, "Head_skt" } };
	for (size_t i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(s.bones[i].name, expected[i].name);
		EXPECT_EQ(s.bones[i].parent, expected[i].parent);
		EXPECT_EQ(s.bones[i].children, expected[i].children);
		EXPECT_EQ(s.bones[i].socketName, expected[i].socket);
		EXPECT_EQ(s.boneIndices.at(expected[i].name), static_cast<int32_t>(i));
	}
	EXPECT_FLOAT_EQ(s.bones[2].offset(3, 1), -20.0f);
	EXPECT_FLOAT_EQ(s.bones[0].offset(3, 1), 0.0f);
	ASSERT_EQ(s.sockets.size(), 2u);
	EXPECT_EQ(s.sockets.at("Head_skt").parent, 2);
	EXPECT_EQ(s.sockets.at("Free_socket").parent, -1);
	const auto& weights = asset.GetRenderMesh().GetVertices()[0];
	EXPECT_EQ(weights.jointIds[0], 2u);
	EXPECT_EQ(weights.skinWeights.x, 1.0f);

	// A reload replaces the skeleton whole.
	SceneWriter single;
	single.AddNode("Only", "LimbNode");
	AddTriangle(single, "Body");
	ASSERT_TRUE(Load(asset, "SK_Hero", single));
	EXPECT_EQ(asset.GetSkeleton().bones.size(), 1u);
	EXPECT_EQ(asset.GetSkeleton().boneIndices.size(), 1u);
	EXPECT_TRUE(asset.GetSkeleton().sockets.empty());
}

TEST_F(FbxAssets, NavmeshTurnsAndLinksTriangles)
{
	SceneWriter w;
	const int64_t node = w.AddNode("Floor", "Mesh");
	MeshSpec m;
	m.points = { { 1, 2, 3 }, { 4, 2, 3 }, { 4, 2, 6 }, { 1, 2, 6 } };
	m.polygons = { { 0, 1, 2 }, { 0, 2, 3 } };
	w.AddMesh(node, m);
	NavmeshAsset asset;
	ASSERT_TRUE(Load(asset, "Level_NavMesh", w));
	ASSERT_EQ(asset.GetNavMesh().size(), 1u);
	const NavMeshPart& part = asset.GetNavMesh()[0];
	EXPECT_EQ(part.name, "Floor");
	ASSERT_EQ(part.vertices.size(), 4u);
	EXPECT_EQ(part.vertices[0].position, (CommonUtilities::Vector4<float>{ -3, 2, 1, 1 }));
	EXPECT_EQ(part.vertices[0].color, (CommonUtilities::Vector4<float>{ 1, 1, 1, 1 }));
	ASSERT_EQ(part.triangles.size(), 2u);
	EXPECT_EQ(part.triangles[0].neighbours, (std::vector<int32_t>{ 1 }));
	EXPECT_EQ(part.triangles[1].neighbours, (std::vector<int32_t>{ 0 }));
	EXPECT_EQ(part.triangles[1].index, 1);
	EXPECT_NEAR(part.triangles[0].centre.x, (-3.0f - 3.0f - 6.0f) * 0.33333334f, 1e-5f);
	EXPECT_NEAR(part.triangles[0].centre.w, 1.0f, 1e-6f);
	// A reload replaces the parts instead of stacking a second copy.
	ASSERT_TRUE(Load(asset, "Level_NavMesh", w));
	EXPECT_EQ(asset.GetNavMesh().size(), 1u);
	EXPECT_FALSE(Load(asset, "Level_navmesh", w));
}

namespace
{
	// Two polygons of aCorners corners sharing the edge from (0, 0, 0) to
	// (0, 0, 100), each a half disc on its side of it. Triangulated they
	// make 2 * (aCorners - 2) triangles with 2 * (aCorners - 3) + 1 inner
	// edges, each linking two triangles.
	MeshSpec HalfDiscs(int aCorners)
	{
		MeshSpec m;
		m.points = { { 0, 0, 0 }, { 0, 0, 100 } };
		std::vector<int> left = { 0 };
		std::vector<int> right = { 1, 0 };
		for (int j = 1; j + 1 < aCorners; ++j)
		{
			const double angle = 3.141592653589793 * j / (aCorners - 1);
			left.push_back(static_cast<int>(m.points.size()));
			m.points.push_back({ -50 * std::sin(angle), 0, 50 - 50 * std::cos(angle) });
			right.push_back(static_cast<int>(m.points.size()));
			m.points.push_back({ 50 * std::sin(angle), 0, 50 - 50 * std::cos(angle) });
		}
		left.push_back(1);
		m.polygons = { left, right };
		return m;
	}
}

// A navigation mesh reads only positions, so its polygons are split into
// triangles whatever layer elements they carry; an element mapped by edge,
// which has no value for the new diagonals, used to stop the split and
// leave whole polygons that every portal query walked corner by corner.
// Counts corners and links, not time.
TEST_F(FbxAssets, NavmeshTriangulatesWhateverTheLayerElements)
{
	struct Case
	{
		const char* what;
		int corners;
		void (*layers)(MeshSpec&, size_t aCornerCount);
	};
	const Case cases[] = {
		{ "normals per corner", 6, [](MeshSpec& m, size_t n) { m.normals = { Layer{ "ByPolygonVertex", "Direct", std::vector<double>(3 * n, 1.0), {} } }; } },
		{ "normals by edge", 6, [](MeshSpec& m, size_t n) { m.normals = { Layer{ "ByEdge", "Direct", std::vector<double>(3 * n, 1.0), {} } }; } },
		{ "UVs by edge", 6, [](MeshSpec& m, size_t n) { m.uvs = { Layer{ "ByEdge", "Direct", std::vector<double>(2 * n, 0.5), {} } }; } },
		{ "materials by edge", 6, [](MeshSpec& m, size_t n) {
			m.hasMaterialLayer = true;
			m.materialMapping = "ByEdge";
			m.materialIndices.assign(n, 0);
		} },
		{ "normals by edge, polygons too large to clip ears", 2000, [](MeshSpec& m, size_t n) { m.normals = { Layer{ "ByEdge", "Direct", std::vector<double>(3 * n, 1.0), {} } }; } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		MeshSpec m = HalfDiscs(c.corners);
		c.layers(m, 2 * static_cast<size_t>(c.corners));
		w.AddMesh(w.AddNode("Floor", "Mesh"), m);
		NavmeshAsset asset;
		testing::internal::CaptureStdout();
		ASSERT_TRUE(Load(asset, "Level_NavMesh", w));
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		ASSERT_EQ(asset.GetNavMesh().size(), 1u);
		const auto& triangles = asset.GetNavMesh()[0].triangles;
		size_t mostCorners = 0;
		size_t links = 0;
		for (const NavMeshTriangle& triangle : triangles)
		{
			mostCorners = std::max(mostCorners, triangle.indices.size());
			links += triangle.neighbours.size();
		}
		EXPECT_EQ(mostCorners, 3u);
		EXPECT_EQ(triangles.size(), 2u * static_cast<size_t>(c.corners - 2));
		EXPECT_EQ(links, 2u * (2u * static_cast<size_t>(c.corners - 3) + 1u));
	}
}

namespace
{
	// A navigation mesh of one part "P" built from polygons over aVertices
	// vertices; aOutput receives what the build printed.
	std::unique_ptr<NavmeshAsset> BuildNavmeshPart(const std::vector<std::vector<uint32_t>>& aPolygons, size_t aVertices, std::string& aOutput)
	{
		FbxNavmeshData data;
		FbxNavmeshPart& part = data.parts.emplace_back();
		part.name = "P";
		part.vertices.resize(aVertices);
		part.polygons = aPolygons;
		auto asset = std::make_unique<NavmeshAsset>();
		asset->SetName("L_Test_NavMesh");
		testing::internal::CaptureStdout();
		asset->BuildNavMesh(data);
		aOutput = testing::internal::GetCapturedStdout();
		return asset;
	}
}

// Neighbours share exactly two corners along an edge, listed in polygon
// order: a triangle touching at one corner is not a neighbour; a copy of a
// triangle is left out and its
// original keeps its neighbours. An edge that more than two triangles have
// links none of them (each would have every other as a neighbour); their
// other edges still link. What is left out is reported in one line.
TEST_F(FbxAssets, NavmeshNeighboursShareAnEdge)
{
	struct Case
	{
		const char* name;
		std::vector<std::vector<uint32_t>> polygons;
		std::vector<std::vector<int32_t>> neighbours;
		std::string report;
	};
	const Case cases[] = {
		{ "polygons of every kind",
			{
				{ 0, 1, 2 }, // 0: shares 1-2 with 1 and 0-2 with 3
				{ 2, 1, 3 }, // 1
				{ 3, 4, 5 }, // 2: touches 1 at corner 3 only
				{ 0, 2, 6 }, // 3
				{ 3, 1, 2 }, // 4: the same corners as 1
				{ 8, 8, 5 }, // 5: a repeated corner, touching 2 at 5 only
			},
			{ { 1, 3 }, { 0 }, {}, { 0 }, {}, {} },
			"L_Test_NavMesh: navigation-mesh part \"P\": 1 polygon repeating another's corners (left out of paths)\n" },
		{ "three triangles on one edge",
			{
				{ 0, 1, 2 }, // 0: shares 1-2 with 3
				{ 1, 0, 3 },
				{ 0, 1, 4 },
				{ 2, 1, 5 }, // 3
			},
			{ { 3 }, {}, {}, { 0 } },
			"L_Test_NavMesh: navigation-mesh part \"P\": 1 edge shared by more than two polygons (no path crosses them)\n" },
	};
	for (const Case& c : cases)
	{
		std::string report;
		const auto asset = BuildNavmeshPart(c.polygons, 9, report);
		EXPECT_EQ(report, c.report) << c.name;
		const auto& triangles = asset->GetNavMesh()[0].triangles;
		ASSERT_EQ(triangles.size(), c.neighbours.size()) << c.name;
		for (size_t i = 0; i < c.neighbours.size(); ++i)
			EXPECT_EQ(triangles[i].neighbours, c.neighbours[i]) << c.name << ", polygon " << i;
	}
}

// Only triangles are kept: a polygon of more or fewer corners (its
// triangulation failed, or the import was not asked to triangulate) is left
// out, the triangles after it renumbered, and one line names the mesh. From
// a file, polygons of fewer than three corners are what cannot be split.
TEST_F(FbxAssets, NavmeshLeavesOutPolygonsThatAreNotTriangles)
{
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 }, { -1, 0, 1 } };
	m.polygons = { { 0, 1, 2 }, { 1, 2 }, { 0, 2, 3, 4 }, { 3 } };
	w.AddMesh(w.AddNode("Floor", "Mesh"), m);
	NavmeshAsset fromFile;
	testing::internal::CaptureStdout();
	ASSERT_TRUE(Load(fromFile, "Level_NavMesh", w));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Level_NavMesh: navigation-mesh part \"Floor\": 2 polygons without three corners (left out)\n");
	EXPECT_EQ(fromFile.GetNavMesh()[0].triangles.size(), 3u);

	std::string report;
	const auto asset = BuildNavmeshPart({ { 0, 1 }, { 0, 1, 2 }, {}, { 0, 2, 3, 4 }, { 2, 1, 3 }, { 4 } }, 5, report);
	EXPECT_EQ(report, "L_Test_NavMesh: navigation-mesh part \"P\": 4 polygons without three corners (left out)\n");
	const auto& triangles = asset->GetNavMesh()[0].triangles;
	ASSERT_EQ(triangles.size(), 2u);
	EXPECT_EQ(triangles[0].indices, (std::vector<int32_t>{ 0, 1, 2 }));
	EXPECT_EQ(triangles[1].indices, (std::vector<int32_t>{ 2, 1, 3 }));
	EXPECT_EQ(triangles[1].index, 1);
	EXPECT_EQ(triangles[0].neighbours, (std::vector<int32_t>{ 1 }));
	EXPECT_EQ(triangles[1].neighbours, (std::vector<int32_t>{ 0 }));
}

// However the polygons crowd onto shared edges, each triangle has at most
// three neighbours, so the links (and the time to find them) grow with the
// triangle count. Counts the links instead of timing the build.
TEST_F(FbxAssets, NavmeshNeighbourLinksGrowWithTheTriangleCount)
{
	constexpr uint32_t count = 2000;
	struct Case
	{
		const char* name;
		std::vector<std::vector<uint32_t>> polygons;
		size_t links;
	};
	std::vector<Case> cases = { { "a fan on one edge", {}, 0 }, { "copies of two triangles beside each other", {}, 2 } };
	for (uint32_t i = 0; i < count; ++i)
	{
		cases[0].polygons.push_back({ 0, 1, 2 + i });
		cases[1].polygons.push_back({ 0, 1, 2 });
		cases[1].polygons.push_back({ 1, 0, 3 });
	}
	for (const Case& c : cases)
	{
		std::string report;
		const auto asset = BuildNavmeshPart(c.polygons, count + 2, report);
		size_t links = 0;
		for (const NavMeshTriangle& triangle : asset->GetNavMesh()[0].triangles)
			links += triangle.neighbours.size();
		EXPECT_EQ(links, c.links) << c.name;
	}
}

TEST_F(FbxAssets, AnimationAssetKeepsLocalTransformsAndEvents)
{
	SceneWriter w;
	const int64_t root = w.AddNode("Rig:Root", "LimbNode");
	const int64_t step = w.AddNode("Rig:Step_evt", "Null", root);
	w.AddNode("Hand_skt", "Null", root, { { 0, 0, 7 } });
	w.AddStack("Walk", 0, 1);
	w.AddCurve(root, "Lcl Translation", 0, { { 0.0, 0.0 }, { 1.0, 30.0 } });
	w.AddCurve(step, "Lcl Translation", 2, { { 0.0, 0.0, 0x2 }, { 0.5, 1.0, 0x2 } });
	AnimationAsset asset;
	ASSERT_TRUE(Load(asset, "A_Walk", w));
	ASSERT_EQ(asset.GetFrames().size(), 31u);
	EXPECT_EQ(asset.GetFrameRate(), 30.0f);
	EXPECT_FLOAT_EQ(asset.GetDuration(), 1.0f);
	EXPECT_EQ(asset.GetEventNames(), (std::vector<std::string>{ "Step_evt" }));
	EXPECT_NEAR(asset.GetFrames()[3].boneTransforms.at("Root")(3, 0), 3.0f, 1e-4f);
	EXPECT_EQ(asset.GetFrames()[3].socketTransforms.at("Hand_skt")(3, 2), 7.0f);
	EXPECT_FALSE(asset.GetFrames()[14].events.at("Step_evt"));
	EXPECT_TRUE(asset.GetFrames()[15].events.at("Step_evt"));
	EXPECT_EQ(asset.GetFrameAt(0.5f), &asset.GetFrames()[15]);
	EXPECT_EQ(asset.GetFrameAt(31.0f / 30.0f + 0.001f), &asset.GetFrames()[0]); // wraps
	EXPECT_FALSE(Load(asset, "a_walk", w));

	// A take whose stop precedes its start has no frame: there is nothing to play.
	SceneWriter empty;
	empty.AddNode("Root", "LimbNode");
	empty.AddStack("Empty", 1, 0);
	AnimationAsset none;
	ASSERT_TRUE(Load(none, "A_Empty", empty));
	EXPECT_TRUE(none.GetFrames().empty());
	EXPECT_EQ(none.GetFrameAt(0.5f), nullptr);
}

namespace
{
	// A mesh with one sub-mesh over the given positions, normals and tangents.
	Mesh MeshOf(const std::vector<std::array<float, 3>>& aPoints, std::array<float, 3> aNormal = { 0, 0, 0 }, std::array<float, 3> aTangent = { 0, 0, 0 })
	{
		std::vector<MeshVertex> vertices;
		for (const auto& p : aPoints)
		{
			MeshVertex v;
			v.position = { p[0], p[1], p[2], 1 };
			v.normal = { aNormal[0], aNormal[1], aNormal[2] };
			v.tangent = { aTangent[0], aTangent[1], aTangent[2] };
			vertices.push_back(v);
		}
		Mesh mesh;
		SubMesh range;
		range.vertexCount = static_cast<uint32_t>(vertices.size());
		mesh.SetData({ range }, std::move(vertices), {}, {}, {});
		return mesh;
	}

	std::vector<std::array<float, 3>> CubeCorners(float aX, float aHalf)
	{
		std::vector<std::array<float, 3>> corners;
		for (float z : { -aHalf, aHalf })
			for (float y : { -aHalf, aHalf })
				for (float x : { -aHalf, aHalf })
					corners.push_back({ aX + x, y, z });
		return corners;
	}

	void ExpectRow(const CommonUtilities::Matrix4x4<float>& m, int r, std::array<float, 4> v)
	{
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(m(r, c), v[c], 1e-5f) << "row " << r << " column " << c;
	}
}

TEST(CollisionFitting, Box)
{
	{
		SCOPED_TRACE("cube of side 2 at (5, 0, 0)");
		const Mesh mesh = MeshOf(CubeCorners(5, 1), { -1, 0, 0 }, { 0, 1, 0 });
		const auto box = FitBoxToSubMesh(mesh, 0);
		ExpectRow(box, 0, { 1, 0, 0, 0 });
		ExpectRow(box, 1, { 0, 1, 0, 0 });
		ExpectRow(box, 2, { 0, 0, 1, 0 });
		ExpectRow(box, 3, { 5, 0, 0, 1 });
	}
	{
		SCOPED_TRACE("points within 0.5 keep the unit initial axes");
		const Mesh mesh = MeshOf(CubeCorners(0, 0.25f), { -1, 0, 0 }, { 0, 1, 0 });
		const auto box = FitBoxToSubMesh(mesh, 0);
		for (int r = 0; r < 3; ++r)
			EXPECT_NEAR(std::sqrt(box(r, 0) * box(r, 0) + box(r, 1) * box(r, 1) + box(r, 2) * box(r, 2)), 1.0f, 1e-6f);
	}
	{
		SCOPED_TRACE("a zero normal gives an axis that does not grow");
		const Mesh mesh = MeshOf(CubeCorners(0, 3), { 0, 0, 0 }, { 0, 1, 0 });
		const auto box = FitBoxToSubMesh(mesh, 0);
		int zeroRows = 0;
		for (int r = 0; r < 3; ++r)
			zeroRows += box(r, 0) == 0 && box(r, 1) == 0 && box(r, 2) == 0;
		EXPECT_EQ(zeroRows, 2); // the normal's axis and the cross product with it
	}
}

TEST(CollisionFitting, CapsuleAndSphere)
{
	std::vector<std::array<float, 3>> points;
	for (float y = -10; y <= 10; y += 5)
		points.push_back({ 0, y, 0 });
	for (int i = 0; i < 8; ++i)
		points.push_back({ 2 * std::cos(i * 0.785398f), 0, 2 * std::sin(i * 0.785398f) });
	const auto capsule = FitCapsuleToSubMesh(MeshOf(points), 0);
	EXPECT_NEAR(std::abs(capsule(1, 1)), 10.0f, 1e-5f);
	EXPECT_NEAR(std::hypot(capsule(0, 0), capsule(0, 1), capsule(0, 2)), 2.0f, 1e-5f);
	ExpectRow(capsule, 3, { 0, 0, 0, 1 });

	const FittedSphere sphere = FitSphereToSubMesh(MeshOf(CubeCorners(0, 1)), 0);
	EXPECT_NEAR(sphere.radius, std::sqrt(3.0f), 1e-6f);

	// Every point at the centroid: no axis to divide by, a point-sized capsule.
	const auto collapsed = FitCapsuleToSubMesh(MeshOf({ { 1, 2, 3 }, { 1, 2, 3 } }), 0);
	for (int r = 0; r < 3; ++r)
		ExpectRow(collapsed, r, { 0, 0, 0, 0 });
	ExpectRow(collapsed, 3, { 1, 2, 3, 1 });
	// A sub-mesh index past the mesh fits nothing instead of reading past it.
	EXPECT_EQ(FitSphereToSubMesh(MeshOf({ { 1, 1, 1 } }), 4).radius, 0.0f);
}
