#include <Platform/Fbx/Scene.h>

#include "FbxWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

using namespace Korvel;
using namespace Korvel::FbxTest;

namespace
{
	constexpr double theEps = 1e-9;

	Fbx::Vec4 Apply(const Fbx::Matrix& m, double x, double y, double z) { return m.TransformPoint({ x, y, z, 1 }); }

	void ExpectPoint(const Fbx::Vec4& p, double x, double y, double z)
	{
		EXPECT_NEAR(p.x, x, 1e-6);
		EXPECT_NEAR(p.y, y, 1e-6);
		EXPECT_NEAR(p.z, z, 1e-6);
	}

	// A quad mesh with two UV sets, per-corner normals, a colour set and a
	// two-material layer, a skin with one cluster, and a child bone.
	SceneWriter RichScene()
	{
		SceneWriter w;
		const int64_t node = w.AddNode("Quad", "Mesh");
		MeshSpec mesh;
		mesh.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 2, 0, 0 } };
		mesh.polygons = { { 0, 1, 2, 3 }, { 1, 4, 2 } };
		Layer normals;
		for (int i = 0; i < 7; ++i)
			normals.direct.insert(normals.direct.end(), { 0, 0, 1 });
		mesh.normals = { normals };
		Layer uv0{ "ByPolygonVertex", "IndexToDirect", { 0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5 }, { 0, 1, 2, 3, 1, 4, 2 } };
		Layer uv1{ "ByControlPoint", "Direct", { 9, 9, 8, 8, 7, 7, 6, 6, 5, 5 }, {} };
		mesh.uvs = { uv0, uv1 };
		mesh.colors = { Layer{ "ByControlPoint", "Direct", { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1 }, {} } };
		mesh.hasMaterialLayer = true;
		mesh.materialIndices = { 1, 0 };
		const int64_t geometry = w.AddMesh(node, mesh);
		w.Connect(w.AddMaterial("Red"), node);
		w.Connect(w.AddMaterial("Blue"), node);
		const int64_t root = w.AddNode("Rig:Root", "LimbNode", 0, { { 0, 1, 0 } });
		w.AddNode("Rig:Tip", "LimbNode", root, { { 0, 2, 0 } });
		ClusterSpec cluster;
		cluster.bone = root;
		cluster.indices = { 0, 1, 2 };
		cluster.weights = { 1.0, 0.5, 0.25 };
		cluster.transformLink[13] = 1.0;
		w.AddSkin(geometry, { cluster });
		return w;
	}

	Fbx::LoadResult Load(const std::string& aBytes) { return Fbx::LoadScene(aBytes); }
}

// The same scene must read identically from every encoding we accept.
TEST(FbxReader, EveryEncodingReadsTheSameScene)
{
	const SceneWriter w = RichScene();
	struct Case { const char* what; std::string bytes; };
	const Case cases[] = {
		{ "binary 7.4 compressed", w.Binary({ 7400, true }) },
		{ "binary 7.5 64-bit offsets", w.Binary({ 7500, true }) },
		{ "binary 7.1 raw arrays", w.Binary({ 7100, false }) },
		{ "binary 7.7 raw arrays", w.Binary({ 7700, false }) },
		{ "ascii", w.Ascii() },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const Fbx::LoadResult loaded = Load(c.bytes);
		ASSERT_TRUE(loaded.scene) << loaded.error;
		const Fbx::Scene& scene = *loaded.scene;
		const Fbx::Node* quad = scene.FindNodeByName("Quad");
		ASSERT_NE(quad, nullptr);
		EXPECT_EQ(quad->type, Fbx::AttributeType::Mesh);
		ASSERT_NE(quad->mesh, nullptr);
		const Fbx::Mesh& mesh = *quad->mesh;
		ASSERT_EQ(mesh.controlPoints.size(), 5u);
		EXPECT_EQ(mesh.controlPoints[2], (Fbx::Vec4{ 1, 1, 0, 1 }));
		ASSERT_EQ(mesh.PolygonCount(), 2);
		EXPECT_EQ(mesh.PolygonSize(0), 4);
		EXPECT_EQ(mesh.PolygonSize(1), 3);
		EXPECT_EQ(mesh.PolygonVertex(1, 1), 4);
		EXPECT_EQ(mesh.PolygonVertex(1, 3), -1);
		ASSERT_EQ(mesh.uvs.size(), 2u);
		EXPECT_EQ(mesh.uvs[0].reference, Fbx::ReferenceMode::IndexToDirect);
		EXPECT_EQ(mesh.TextureUVIndex(1, 1), 4);
		EXPECT_EQ(mesh.uvs[1].mapping, Fbx::MappingMode::ByControlPoint);
		EXPECT_EQ(mesh.colors.size(), 1u);
		EXPECT_EQ(mesh.colors[0].DirectAt(2)[2], 1.0);
		ASSERT_EQ(mesh.materials.size(), 1u);
		EXPECT_EQ(mesh.materials[0].indices, (std::vector<int32_t>{ 1, 0 }));
		ASSERT_EQ(quad->materials.size(), 2u);
		EXPECT_EQ(quad->materials[1]->name, "Blue");
		EXPECT_EQ(scene.GetMaterials().size(), 2u);

		const Fbx::Node* root = scene.FindNodeByName("Rig:Root");
		ASSERT_NE(root, nullptr);
		EXPECT_EQ(root->type, Fbx::AttributeType::Skeleton);
		ASSERT_EQ(root->children.size(), 1u);
		EXPECT_EQ(root->children[0]->name, "Rig:Tip");
		ASSERT_EQ(mesh.skins.size(), 1u);
		ASSERT_EQ(mesh.skins[0]->clusters.size(), 1u);
		const Fbx::Cluster& cluster = *mesh.skins[0]->clusters[0];
		EXPECT_EQ(cluster.link, root);
		EXPECT_EQ(cluster.weights, (std::vector<double>{ 1.0, 0.5, 0.25 }));
		EXPECT_EQ(cluster.transformLink.m[3][1], 1.0);
		ExpectPoint(Apply(root->children[0]->EvaluateGlobalTransform(0), 0, 0, 0), 0, 3, 0);
	}
}

TEST(FbxReader, TextThatIsNoFbxIsRefused)
{
	for (const char* text : { "", "hello world\n", "Objects: {\n Model: 1, \"Model::A\", \"Null\" {\n}\n}\n", "; FBX 7.4.0\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\n" })
	{
		SCOPED_TRACE(text);
		EXPECT_FALSE(Load(text).scene);
	}
}

namespace
{
	void Patch32(std::string& aBytes, size_t aAt, uint32_t aValue) { std::memcpy(&aBytes[aAt], &aValue, 4); }

	// A record nested aDepth deep, written straight to the binary form.
	std::string DeepFile(int aDepth)
	{
		Record root;
		Record* r = &root.Add("Objects");
		for (int i = 0; i < aDepth; ++i)
			r = &r->Add("Deep");
		r->values.push_back(Value::Int(1));
		return WriteBinary(root);
	}
}

// Hostile and damaged files are refused with an error: no crash, no hang,
// no huge allocation (the sanitizer build would catch each).
TEST(FbxReader, MalformedBinaryFilesAreRefused)
{
	BinaryLayout layout;
	const std::string good = WriteBinary(RichScene().Build(), { 7400, true }, &layout);
	ASSERT_TRUE(Load(good).scene);
	ASSERT_GT(layout.arrayHeaders.size(), 3u);
	ASSERT_GT(layout.recordStarts.size(), 3u);
	const size_t firstArray = layout.arrayHeaders[0];
	const size_t objects = layout.recordStarts[2 + 0]; // after header extension and its two children

	struct Case { const char* what; std::string bytes; };
	std::vector<Case> cases;
	for (size_t cut : { size_t(10), size_t(27), size_t(40), good.size() / 2, good.size() - 40 })
		cases.push_back({ "truncated", good.substr(0, cut) });
	{
		std::string b = good;
		Patch32(b, objects, static_cast<uint32_t>(good.size() + 100)); // end offset past the file
		cases.push_back({ "end offset past the file", b });
	}
	{
		std::string b = good;
		Patch32(b, objects, static_cast<uint32_t>(objects)); // end offset before the record
		cases.push_back({ "end offset before the record", b });
	}
	{
		std::string b = good;
		for (size_t i = firstArray + 14; i < firstArray + 20; ++i)
			b[i] = static_cast<char>(b[i] ^ 0x5a);
		cases.push_back({ "bad zlib data", b });
	}
	{
		std::string b = good;
		Patch32(b, firstArray, 0x7fffffff);
		cases.push_back({ "absurd compressed array count", b });
	}
	{
		std::string b = WriteBinary(RichScene().Build(), { 7400, false }, &layout);
		Patch32(b, layout.arrayHeaders[0], 0x40000000);
		cases.push_back({ "absurd raw array count", b });
	}
	{
		std::string b = good;
		Patch32(b, firstArray + 4, 7);
		cases.push_back({ "unknown array encoding", b });
	}
	{
		std::string b = good;
		Patch32(b, objects + 4, 0x7fffffff);
		cases.push_back({ "absurd property count", b });
	}
	{
		std::string b = good;
		Patch32(b, 23, 6100);
		cases.push_back({ "unsupported version", b });
	}
	cases.push_back({ "nesting deeper than the limit", DeepFile(Fbx::ReadLimits::maxDepth + 5) });
	{
		SceneWriter w;
		MeshSpec m;
		m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
		m.polygons = { { 0, 1, 7 } };
		w.AddMesh(w.AddNode("Bad", "Mesh"), m);
		cases.push_back({ "corner names a missing control point", w.Binary() });
	}
	{
		SceneWriter w;
		int64_t parent = 0;
		for (int i = 0; i < Fbx::theMaxNodeDepth + 10; ++i)
			parent = w.AddNode("N" + std::to_string(i), "Null", parent);
		cases.push_back({ "node tree deeper than the limit", w.Binary() });
	}
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const Fbx::LoadResult loaded = Load(c.bytes);
		EXPECT_FALSE(loaded.scene);
		EXPECT_FALSE(loaded.error.empty());
	}
	EXPECT_TRUE(Load(DeepFile(Fbx::ReadLimits::maxDepth - 2)).scene);
}

TEST(FbxReader, CyclicAndRepeatedConnectionsDoNotLoop)
{
	SceneWriter w;
	const int64_t a = w.AddNode("A", "Null");
	const int64_t b = w.AddNode("B", "Null", a);
	w.Connect(a, b); // A below B below A
	w.Connect(b, a); // B twice below A
	const int64_t c = w.AddNode("C", "Null", 999999);
	w.Connect(999999, c);
	const Fbx::LoadResult loaded = Load(w.Binary());
	ASSERT_TRUE(loaded.scene) << loaded.error;
	const Fbx::Node* nodeA = loaded.scene->FindNodeByName("A");
	ASSERT_NE(nodeA, nullptr);
	ASSERT_EQ(nodeA->children.size(), 1u);
	EXPECT_TRUE(nodeA->children[0]->children.empty());
	EXPECT_EQ(nodeA->parent, loaded.scene->GetRootNode());
	EXPECT_EQ(loaded.scene->FindNodeByName("C"), nullptr); // never reached from the root
	ExpectPoint(Apply(nodeA->children[0]->EvaluateGlobalTransform(0), 1, 0, 0), 1, 0, 0);
}

namespace
{
	const Fbx::Node& OnlyNode(const Fbx::LoadResult& aLoaded, const char* aName)
	{
		const Fbx::Node* node = aLoaded.scene ? aLoaded.scene->FindNodeByName(aName) : nullptr;
		if (!node)
			throw std::runtime_error("node missing");
		return *node;
	}
}

TEST(FbxReader, LocalTransformChain)
{
	struct Case
	{
		const char* what;
		std::vector<std::tuple<std::string, std::string, std::array<double, 3>>> vectors;
		std::vector<std::pair<std::string, int>> ints;
		std::array<double, 3> point, expected;
	};
	const Case cases[] = {
		{ "rotation about its pivot, then translation", { { "Lcl Rotation", "Lcl Rotation", { 0, 0, 90 } }, { "RotationPivot", "Vector3D", { 1, 0, 0 } }, { "Lcl Translation", "Lcl Translation", { 0, 0, 5 } } }, {}, { 2, 0, 0 }, { 1, 1, 5 } },
		{ "rotation offset adds to translation", { { "RotationOffset", "Vector3D", { 0, 3, 0 } }, { "Lcl Translation", "Lcl Translation", { 1, 0, 0 } } }, {}, { 0, 0, 0 }, { 1, 3, 0 } },
		{ "scaling about its pivot", { { "Lcl Scaling", "Lcl Scaling", { 2, 2, 2 } }, { "ScalingPivot", "Vector3D", { 1, 0, 0 } } }, {}, { 2, 0, 0 }, { 3, 0, 0 } },
		{ "scaling offset", { { "ScalingOffset", "Vector3D", { 0, 0, 4 } } }, {}, { 1, 0, 0 }, { 1, 0, 4 } },
		{ "XYZ order rotates about X first", { { "Lcl Rotation", "Lcl Rotation", { 90, 90, 0 } } }, {}, { 0, 1, 0 }, { 1, 0, 0 } },
		{ "ZYX order with rotation active", { { "Lcl Rotation", "Lcl Rotation", { 90, 90, 0 } } }, { { "RotationOrder", 5 }, { "RotationActive", 1 } }, { 0, 1, 0 }, { 0, 0, 1 } },
		{ "order ignored without rotation active", { { "Lcl Rotation", "Lcl Rotation", { 90, 90, 0 } } }, { { "RotationOrder", 5 } }, { 0, 1, 0 }, { 1, 0, 0 } },
		{ "pre-rotation after the rotation", { { "PreRotation", "Vector3D", { 0, 0, 90 } }, { "Lcl Rotation", "Lcl Rotation", { 90, 0, 0 } } }, { { "RotationActive", 1 } }, { 0, 1, 0 }, { 0, 0, 1 } },
		{ "post-rotation inverse before the rotation", { { "PostRotation", "Vector3D", { 0, 0, 90 } } }, { { "RotationActive", 1 } }, { 0, 1, 0 }, { 1, 0, 0 } },
		{ "pre-rotation ignored without rotation active", { { "PreRotation", "Vector3D", { 0, 0, 90 } } }, {}, { 1, 0, 0 }, { 1, 0, 0 } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		const int64_t node = w.AddNode("N", "Null");
		for (const auto& [name, type, v] : c.vectors)
			w.SetNodeProperty(node, name, type, { Value::Double(v[0]), Value::Double(v[1]), Value::Double(v[2]) });
		for (const auto& [name, value] : c.ints)
			w.SetNodeProperty(node, name, "enum", { Value::Int(value) });
		const Fbx::LoadResult loaded = Load(w.Binary());
		ASSERT_TRUE(loaded.scene) << loaded.error;
		ExpectPoint(Apply(OnlyNode(loaded, "N").EvaluateLocalTransform(0), c.point[0], c.point[1], c.point[2]), c.expected[0], c.expected[1], c.expected[2]);
	}
}

TEST(FbxReader, GlobalTransformFollowsInheritType)
{
	struct Case { int inherit; std::array<double, 3> unitX; };
	// Parent: translation (10, 0, 0), rotation 90 about Z, scale (2, 1, 1).
	// Child: translation (1, 0, 0). Where the child's x axis ends up tells
	// whether the parent's scale was inherited before or after its rotation.
	const Case cases[] = {
		{ 1, { 0, 2, 0 } },  // RSrs: full parent matrix
		{ 0, { 0, 2, 0 } },  // RrSs: parent scale applied in the child's frame
		{ 2, { 0, 1, 0 } },  // Rrs: parent scale dropped
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.inherit);
		SceneWriter w;
		const int64_t parent = w.AddNode("P", "Null", 0, { { 10, 0, 0 }, { 0, 0, 90 }, { 2, 1, 1 } });
		const int64_t child = w.AddNode("C", "Null", parent, { { 1, 0, 0 } });
		w.SetNodeProperty(child, "InheritType", "enum", { Value::Int(c.inherit) });
		const Fbx::LoadResult loaded = Load(w.Binary());
		ASSERT_TRUE(loaded.scene) << loaded.error;
		const Fbx::Matrix global = OnlyNode(loaded, "C").EvaluateGlobalTransform(0);
		// The child's origin: parent applied to (1, 0, 0): scaled to 2, turned onto y.
		ExpectPoint(Apply(global, 0, 0, 0), 10, 2, 0);
		const Fbx::Vec3 x = global.TransformDirection({ 1, 0, 0 });
		EXPECT_NEAR(Fbx::Length(x), Fbx::Length({ c.unitX[0], c.unitX[1], c.unitX[2] }), 1e-6);
	}
}

TEST(FbxReader, CurvesEvaluateEachInterpolationKind)
{
	struct Case { const char* what; uint32_t flags; double rightSlope; double seconds; double expected; };
	const Case cases[] = {
		{ "before the first key", 0x4, 0, -1.0, 1.0 },
		{ "after the last key", 0x4, 0, 5.0, 3.0 },
		{ "on a key", 0x4, 0, 0.0, 1.0 },
		{ "linear halfway", 0x4, 0, 0.5, 2.0 },
		{ "constant holds", 0x2, 0, 0.75, 1.0 },
		{ "constant next", 0x102, 0, 0.25, 3.0 },
		{ "cubic flat tangents, quarter way", 0x8, 0, 0.25, 1.3125 },
		{ "cubic flat tangents, halfway", 0x8, 0, 0.5, 2.0 },
		{ "cubic with right slope 4", 0x8, 4, 0.5, 2.5 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		const int64_t node = w.AddNode("N", "Null");
		w.AddStack("Take", 0, 1);
		w.AddCurve(node, "Lcl Translation", 1, { { 0.0, 1.0, c.flags, c.rightSlope, 0 }, { 1.0, 3.0, 0x4, 0, 0 } });
		for (const std::string& bytes : { w.Binary(), w.Ascii() })
		{
			const Fbx::LoadResult loaded = Load(bytes);
			ASSERT_TRUE(loaded.scene) << loaded.error;
			const int64_t ticks = static_cast<int64_t>(std::llround(c.seconds * Fbx::theTicksPerSecond));
			const Fbx::Matrix local = OnlyNode(loaded, "N").EvaluateLocalTransform(ticks);
			EXPECT_NEAR(local.m[3][1], c.expected, 1e-5);
			EXPECT_EQ(local.m[3][0], 0.0); // unanimated channel keeps the curve node's default
		}
	}
}

TEST(FbxReader, AxisAndUnitConversion)
{
	struct Case
	{
		const char* what;
		int up, upSign, front, frontSign;
		double unit;
		std::array<double, 3> expected; // where (1, 2, 3) lands
	};
	const Case cases[] = {
		{ "already the engine's axes", 1, 1, 2, -1, 1.0, { 1, 2, 3 } },
		{ "Y up right-handed mirrors z", 1, 1, 2, 1, 1.0, { 1, 2, -3 } },
		{ "Z up right-handed", 2, 1, 1, -1, 1.0, { 1, 3, 2 } },
		{ "metres become centimetres", 1, 1, 2, -1, 100.0, { 100, 200, 300 } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		w.upAxis = c.up;
		w.upAxisSign = c.upSign;
		w.frontAxis = c.front;
		w.frontAxisSign = c.frontSign;
		w.unitScale = c.unit;
		const int64_t node = w.AddNode("M", "Mesh", 0, { { 1, 2, 3 }, { 0, 0, 0 }, { 1, 2, 3 } });
		MeshSpec m;
		m.points = { { 1, 2, 3 }, { 0, 0, 0 }, { 0, 1, 0 } };
		m.polygons = { { 0, 1, 2 } };
		m.normals = { Layer{ "ByControlPoint", "Direct", { 1, 2, 3, 0, 0, 1, 0, 0, 1 }, {} } };
		w.AddMesh(node, m);
		Fbx::LoadResult loaded = Load(w.Binary());
		ASSERT_TRUE(loaded.scene) << loaded.error;
		loaded.scene->ConvertToCentimetres();
		loaded.scene->ConvertAxes(Fbx::AxisSystem::DirectX());
		const Fbx::Node& n = OnlyNode(loaded, "M");
		ExpectPoint(n.mesh->controlPoints[0], c.expected[0], c.expected[1], c.expected[2]);
		const double unit = c.unit;
		const auto normal = n.mesh->normals[0].DirectAt(0);
		EXPECT_NEAR(normal[0] * unit, c.expected[0], 1e-9);
		EXPECT_NEAR(normal[2] * unit, c.expected[2], 1e-9);
		// The node's translation moves like a point; its scale stays a scale
		// along the converted axes, so the mesh point lands consistently.
		const Fbx::Matrix local = n.EvaluateLocalTransform(0);
		ExpectPoint(Apply(local, 0, 0, 0), c.expected[0], c.expected[1], c.expected[2]);
		const Fbx::Vec4 world = local.TransformPoint(n.mesh->controlPoints[1]);
		ExpectPoint(world, c.expected[0], c.expected[1], c.expected[2]);
	}
}

TEST(FbxReader, TriangulationRemapsElements)
{
	SceneWriter w;
	const int64_t node = w.AddNode("M", "Mesh");
	MeshSpec m;
	// An L-shaped hexagon (concave at corner 3), a quad, and a degenerate two-corner polygon.
	m.points = { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 1, 1, 0 }, { 1, 2, 0 }, { 0, 2, 0 }, { 5, 0, 0 }, { 6, 0, 0 }, { 6, 1, 0 }, { 5, 1, 0 } };
	m.polygons = { { 0, 1, 2, 3, 4, 5 }, { 6, 7, 8, 9 } };
	Layer uv{ "ByPolygonVertex", "Direct", {}, {} };
	for (int i = 0; i < 10; ++i)
		uv.direct.insert(uv.direct.end(), { double(i), 0.0 });
	m.uvs = { uv };
	m.hasMaterialLayer = true;
	m.materialIndices = { 1, 0 };
	w.AddMesh(node, m);
	Fbx::LoadResult loaded = Load(w.Binary());
	ASSERT_TRUE(loaded.scene);
	Fbx::Mesh& mesh = *loaded.scene->FindNodeByName("M")->mesh;
	ASSERT_TRUE(mesh.Triangulate(true));
	ASSERT_EQ(mesh.PolygonCount(), 6);
	double area = 0;
	for (int32_t p = 0; p < mesh.PolygonCount(); ++p)
	{
		ASSERT_EQ(mesh.PolygonSize(p), 3);
		const Fbx::Vec4 &a = mesh.controlPoints[mesh.PolygonVertex(p, 0)], &b = mesh.controlPoints[mesh.PolygonVertex(p, 1)], &c = mesh.controlPoints[mesh.PolygonVertex(p, 2)];
		const double signedArea = 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
		EXPECT_GT(signedArea, 0.0) << "triangle " << p << " is flipped or outside";
		area += signedArea;
		// Each corner keeps its own UV: u was written as the corner's number,
		// and the hexagon's corners are control points 0..5, the quad's 6..9.
		for (int32_t k = 0; k < 3; ++k)
			EXPECT_EQ(mesh.uvs[0].DirectAt(mesh.ElementEntry(mesh.uvs[0], p, k))[0], double(mesh.PolygonVertex(p, k)));
		EXPECT_EQ(mesh.materials[0].indices[p], p < 4 ? 1 : 0);
	}
	EXPECT_NEAR(area, 3.0 + 1.0, 1e-9);
}

TEST(FbxReader, LegacyTriangulationFailsOnDegeneratePolygonsAndTheOtherModeDropsThem)
{
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
	m.polygons = { { 0, 1 }, { 0, 1, 2, 3 } };
	w.AddMesh(w.AddNode("M", "Mesh"), m);
	Fbx::LoadResult loaded = Load(w.Binary());
	ASSERT_TRUE(loaded.scene);
	Fbx::Mesh& mesh = *loaded.scene->FindNodeByName("M")->mesh;
	EXPECT_FALSE(loaded.scene->Triangulate(true));
	EXPECT_EQ(mesh.PolygonCount(), 2); // untouched
	EXPECT_TRUE(loaded.scene->Triangulate(false));
	EXPECT_EQ(mesh.PolygonCount(), 2);
	EXPECT_EQ(mesh.PolygonSize(0), 3);
	EXPECT_EQ(mesh.PolygonSize(1), 3);
}

namespace
{
	// A square with a notch (corner 3 reflex): its fan from corner 0 has a
	// flipped triangle, its clipped ears do not. Clipping it tests
	// 5 + 5 + 4 corners.
	MeshSpec NotchedSquare()
	{
		MeshSpec m;
		m.points = { { 0, 0, 0 }, { 4, 0, 0 }, { 4, 4, 0 }, { 2, 1, 0 }, { 0, 4, 0 } };
		m.polygons = { { 0, 1, 2, 3, 4 } };
		return m;
	}

	// Whether every triangle of a mesh in the x-y plane winds as its polygon did.
	bool AllTrianglesFaceUp(const Fbx::Mesh& aMesh)
	{
		for (int32_t p = 0; p < aMesh.PolygonCount(); ++p)
		{
			const Fbx::Vec4 &a = aMesh.controlPoints[aMesh.PolygonVertex(p, 0)], &b = aMesh.controlPoints[aMesh.PolygonVertex(p, 1)],
							&c = aMesh.controlPoints[aMesh.PolygonVertex(p, 2)];
			if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) <= 0)
				return false;
		}
		return true;
	}
}

// The meshes of one file share one ear-clipping budget, over every call
// (an import that fails the strict mode tries the lenient one): past it
// polygons become fans, so many meshes of costly polygons cost no more than
// one. Each budget here is a count of notched squares it clips.
TEST(FbxReader, MeshesOfAFileShareOneEarClippingBudget)
{
	constexpr uint64_t notch = 14;
	struct Case
	{
		const char* what;
		uint64_t budget;
		std::vector<bool> hasTwoCornerPolygon; // per mesh: fails the strict mode
		std::vector<bool> clipped;             // per mesh, after both modes
	};
	const Case cases[] = {
		{ "one notch's budget, three meshes", notch, { false, false, false }, { true, false, false } },
		{ "two notches' budget, three meshes", 2 * notch, { false, false, false }, { true, true, false } },
		{ "a lenient retry after the strict mode failed spends what is left", 2 * notch, { false, true, false }, { true, false, true } },
		{ "the full budget", Fbx::theEarClippingBudget, { false, true, false }, { true, true, true } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		for (size_t i = 0; i < c.clipped.size(); ++i)
		{
			MeshSpec m = NotchedSquare();
			if (c.hasTwoCornerPolygon[i])
				m.polygons.push_back({ 0, 1 });
			w.AddMesh(w.AddNode("M" + std::to_string(i), "Mesh"), m);
		}
		Fbx::LoadResult loaded = Load(w.Binary());
		ASSERT_TRUE(loaded.scene);
		Fbx::Scene& scene = *loaded.scene;
		scene.SetEarClippingBudget(c.budget);
		const bool anyTwoCorners = std::find(c.hasTwoCornerPolygon.begin(), c.hasTwoCornerPolygon.end(), true) != c.hasTwoCornerPolygon.end();
		EXPECT_EQ(scene.Triangulate(true), !anyTwoCorners);
		EXPECT_TRUE(scene.Triangulate(false));
		for (size_t i = 0; i < c.clipped.size(); ++i)
		{
			const Fbx::Mesh& mesh = *scene.FindNodeByName("M" + std::to_string(i))->mesh;
			ASSERT_EQ(mesh.PolygonCount(), 3);
			EXPECT_EQ(AllTrianglesFaceUp(mesh), c.clipped[i]) << "mesh " << i;
		}
		const uint64_t spent = notch * static_cast<uint64_t>(std::count(c.clipped.begin(), c.clipped.end(), true));
		EXPECT_EQ(scene.EarClippingBudget(), c.budget - spent);
		EXPECT_EQ(scene.PolygonsFannedPastBudget(), static_cast<uint64_t>(std::count(c.clipped.begin(), c.clipped.end(), false)));
	}
}

// Only polygons that became fans because the budget had run out count as
// fanned past it: not those fans at any budget (no ear, more than 256
// corners), not triangles, not a polygon whose last ear spent the last test.
TEST(FbxReader, OnlyPolygonsTheBudgetLeftUnclippedCountAsFannedPastIt)
{
	constexpr uint64_t notch = 14;
	MeshSpec star;
	star.points = StarCorners(300);
	star.polygons.emplace_back();
	for (int k = 0; k < 300; ++k)
		star.polygons[0].push_back(k);
	MeshSpec line;
	line.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 } };
	line.polygons = { { 0, 1, 2, 3 } };
	MeshSpec triangle;
	triangle.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
	triangle.polygons = { { 0, 1, 2 } };
	struct Case
	{
		const char* what;
		uint64_t budget;
		std::vector<MeshSpec> meshes;
		uint64_t fanned;
	};
	const Case cases[] = {
		{ "no budget, a notched square", 0, { NotchedSquare() }, 1 },
		{ "one notch's budget, two notched squares", notch, { NotchedSquare(), NotchedSquare() }, 1 },
		{ "the first ear's tests spend it all, a notched square", 10, { NotchedSquare() }, 1 },
		{ "exactly one notch's budget, a notched square", notch, { NotchedSquare() }, 0 },
		{ "no budget, a triangle", 0, { triangle }, 0 },
		{ "no budget, 300 corners", 0, { star }, 0 },
		{ "the full budget, 300 corners", Fbx::theEarClippingBudget, { star }, 0 },
		{ "the full budget, corners in a line", Fbx::theEarClippingBudget, { line }, 0 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		for (size_t i = 0; i < c.meshes.size(); ++i)
			w.AddMesh(w.AddNode("M" + std::to_string(i), "Mesh"), c.meshes[i]);
		Fbx::LoadResult loaded = Load(w.Binary());
		ASSERT_TRUE(loaded.scene);
		loaded.scene->SetEarClippingBudget(c.budget);
		EXPECT_TRUE(loaded.scene->Triangulate(true));
		EXPECT_EQ(loaded.scene->PolygonsFannedPastBudget(), c.fanned);
	}
}

TEST(FbxReader, GeneratedTangentsFollowTheUVs)
{
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
	m.polygons = { { 0, 1, 2, 3 } };
	m.normals = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 }, {} } };
	// v runs against y: the binormal follows v, so it points down.
	m.uvs = { Layer{ "ByControlPoint", "Direct", { 0, 1, 1, 1, 1, 0, 0, 0 }, {} } };
	w.AddMesh(w.AddNode("M", "Mesh"), m);
	Fbx::LoadResult loaded = Load(w.Binary());
	ASSERT_TRUE(loaded.scene);
	Fbx::Mesh& mesh = *loaded.scene->FindNodeByName("M")->mesh;
	ASSERT_TRUE(mesh.GenerateTangentsData(0, false));
	ASSERT_EQ(mesh.tangents.size(), 1u);
	for (int32_t k = 0; k < 4; ++k)
	{
		const auto t = mesh.tangents[0].DirectAt(mesh.ElementEntry(mesh.tangents[0], 0, k));
		const auto b = mesh.binormals[0].DirectAt(mesh.ElementEntry(mesh.binormals[0], 0, k));
		EXPECT_NEAR(t[0], 1.0, theEps);
		EXPECT_NEAR(b[1], -1.0, theEps);
	}
	Fbx::Mesh noNormals = mesh;
	noNormals.normals.clear();
	EXPECT_FALSE(noNormals.GenerateTangentsData(0, false));
	EXPECT_FALSE(mesh.GenerateTangentsData(3, false));
}

// Random damage to valid files in both encodings: whatever loads must be
// safe to use (the sanitizer build turns any bad read into a failure).
TEST(FbxReader, RandomlyDamagedFilesLoadSafelyOrNotAtAll)
{
	SceneWriter w = RichScene();
	const int64_t animated = w.AddNode("Animated", "Null");
	w.AddStack("Take", 0, 1);
	w.AddCurve(animated, "Lcl Rotation", 2, { { 0.0, 0.0, 0x8, 1, 2 }, { 1.0, 90.0 } });
	const std::string sources[] = { w.Binary({ 7400, false }), w.Binary({ 7500, true }), w.Ascii() };
	std::mt19937 random(20261214);
	int loaded = 0;
	for (int round = 0; round < 300; ++round)
	{
		std::string bytes = sources[round % 3];
		const int flips = 1 + static_cast<int>(random() % 4);
		for (int f = 0; f < flips; ++f)
		{
			const size_t at = 27 + random() % (bytes.size() - 27);
			bytes[at] = round % 3 == 2 ? "0123456789-,{}\"*a:"[random() % 18] : static_cast<char>(random());
		}
		Fbx::LoadResult result = Load(bytes);
		if (!result.scene)
			continue;
		++loaded;
		Fbx::Scene& scene = *result.scene;
		scene.ConvertToCentimetres();
		if (!scene.Triangulate(true))
			scene.Triangulate(false);
		for (Fbx::Node* node : scene.GetNodes())
		{
			(void)node->EvaluateGlobalTransform(Fbx::theTicksPerSecond / 2);
			if (!node->mesh)
				continue;
			Fbx::Mesh& mesh = *node->mesh;
			if (mesh.uvs.empty())
				mesh.InitTextureUV();
			mesh.GenerateTangentsData(0, false);
			for (int32_t p = 0; p < mesh.PolygonCount(); ++p)
				for (int32_t k = 0; k < mesh.PolygonSize(p); ++k)
				{
					ASSERT_GE(mesh.PolygonVertex(p, k), 0);
					ASSERT_LT(static_cast<size_t>(mesh.PolygonVertex(p, k)), mesh.controlPoints.size());
					for (const auto* list : { &mesh.normals, &mesh.uvs, &mesh.colors, &mesh.tangents })
						for (const Fbx::LayerElement& e : *list)
							(void)e.DirectAt(mesh.ElementEntry(e, p, k));
				}
		}
		scene.ConvertAxes(Fbx::AxisSystem::DirectX());
	}
	EXPECT_GT(loaded, 0);
}

TEST(FbxReader, BindPosesFollowTheAxisConversion)
{
	SceneWriter w;
	w.frontAxisSign = 1; // Y up, right-handed: z is mirrored on conversion
	const int64_t bone = w.AddNode("Bone", "LimbNode");
	w.AddBindPose("Bind", { { bone, { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 } }, { 424242, {} } });
	for (const std::string& bytes : { w.Binary(), w.Ascii() })
	{
		Fbx::LoadResult loaded = Load(bytes);
		ASSERT_TRUE(loaded.scene) << loaded.error;
		ASSERT_EQ(loaded.scene->GetBindPoses().size(), 1u);
		const Fbx::BindPose& pose = loaded.scene->GetBindPoses()[0];
		EXPECT_EQ(pose.name, "Bind");
		ASSERT_EQ(pose.nodes.size(), 1u); // the entry naming no node is dropped
		EXPECT_EQ(pose.nodes[0].first->name, "Bone");
		EXPECT_EQ(pose.nodes[0].second.GetTranslation(), (Fbx::Vec3{ 1, 2, 3 }));
		loaded.scene->ConvertAxes(Fbx::AxisSystem::DirectX());
		const Fbx::Vec3 t = loaded.scene->GetBindPoses()[0].nodes[0].second.GetTranslation();
		EXPECT_NEAR(t.x, 1, theEps);
		EXPECT_NEAR(t.y, 2, theEps);
		EXPECT_NEAR(t.z, -3, theEps);
	}
}

namespace
{
	// A binary 7.4 file of one top-level record "Objects" holding one array
	// property, its header and payload written as given.
	std::string OneArrayFile(char aType, uint32_t aCount, uint32_t aEncoding, const std::string& aPayload)
	{
		std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
		const uint32_t version = 7400;
		out.append(reinterpret_cast<const char*>(&version), 4);
		const std::string name = "Objects";
		const uint32_t propBytes = static_cast<uint32_t>(1 + 12 + aPayload.size());
		const uint32_t end = static_cast<uint32_t>(out.size() + 13 + name.size() + propBytes);
		const uint32_t header[3] = { end, 1, propBytes };
		out.append(reinterpret_cast<const char*>(header), 12);
		out += static_cast<char>(name.size());
		out += name;
		out += aType;
		const uint32_t array[3] = { aCount, aEncoding, static_cast<uint32_t>(aPayload.size()) };
		out.append(reinterpret_cast<const char*>(array), 12);
		out += aPayload;
		out.append(13, '\0'); // end of the top-level list
		return out;
	}

	std::string Compressed(const std::string& aRaw)
	{
		uLongf size = compressBound(static_cast<uLong>(aRaw.size()));
		std::string packed(size, '\0');
		compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(aRaw.data()), static_cast<uLong>(aRaw.size()));
		packed.resize(size);
		return packed;
	}
}

// A record's end offset must lie past its own header: one that points
// inside it (1 to 12 bytes past the start, 24 with 64-bit offsets) made
// every later length wrap around, so the name was copied from past the end
// of the file and the property count was reserved unchecked.
TEST(FbxReader, RecordEndsInsideTheirOwnHeaderAreRefused)
{
	for (uint32_t version : { 7400u, 7500u })
	{
		const bool wide = version >= 7500;
		const size_t headerSize = wide ? 25 : 13;
		for (size_t past = 1; past < headerSize; ++past)
		{
			// { end, property count, property bytes, name length } as the last bytes of the file.
			for (const auto& [count, bytes, name] : { std::tuple<uint64_t, uint64_t, uint8_t>{ 0, 0, 255 }, { 0xffffffff, 0xffffffff, 0 } })
			{
				SCOPED_TRACE(testing::Message() << "version " << version << ", end " << past << " bytes past the start, " << count << " properties");
				std::string file("Kaydara FBX Binary  \0\x1a\0", 23);
				file.append(reinterpret_cast<const char*>(&version), 4);
				for (uint64_t field : { uint64_t(27 + past), count, bytes })
					file.append(reinterpret_cast<const char*>(&field), wide ? 8 : 4);
				file += static_cast<char>(name);
				const Fbx::LoadResult loaded = Load(file);
				EXPECT_FALSE(loaded.scene);
				EXPECT_EQ(loaded.error, "record end offset out of range");
			}
		}
	}

	// The same inside a valid file: a nested record whose end points into its header.
	BinaryLayout layout;
	const std::string good = WriteBinary(RichScene().Build(), { 7400, true }, &layout);
	for (size_t record : { layout.recordStarts[1], layout.recordStarts.back() })
	{
		std::string bytes = good;
		const uint32_t end = static_cast<uint32_t>(record + 5);
		std::memcpy(&bytes[record], &end, 4);
		const Fbx::LoadResult loaded = Load(bytes);
		EXPECT_FALSE(loaded.scene);
		EXPECT_EQ(loaded.error, "record end offset out of range");
	}
}

// Array elements are held as 64-bit values whatever their size in the file;
// the per-array limit counts those bytes. A compressed bool array of 2^25+1
// elements is 33 MB in the file's terms but 256 MB and 8 bytes in memory.
TEST(FbxReader, ArrayLimitsCountTheBytesHeldInMemory)
{
	constexpr uint32_t justOver = (Fbx::ReadLimits::maxArrayBytes / 8) + 1;
	const std::string bools = OneArrayFile('b', justOver, 1, Compressed(std::string(justOver, '\1')));
	const Fbx::LoadResult refused = Load(bools);
	EXPECT_FALSE(refused.scene);
	EXPECT_EQ(refused.error, "array too large");

	// Within the limit the same kind of array reads.
	const Fbx::ReadResult small = Fbx::ReadBinary(OneArrayFile('b', 1000, 1, Compressed(std::string(1000, '\1'))));
	ASSERT_TRUE(small.document) << small.error;
	const Fbx::Element* objects = small.document->root.Find("Objects");
	ASSERT_NE(objects, nullptr);
	ASSERT_NE(objects->Prop(0), nullptr);
	EXPECT_EQ(objects->Prop(0)->integers, std::vector<int64_t>(1000, 1));
}

// A number beyond int64 in an ASCII file is kept as a double; reading it as
// an integer clamps to int64's range instead of converting out of range.
TEST(FbxReader, RealsReadAsIntegersSaturate)
{
	struct Case
	{
		double real;
		int64_t integer;
	};
	const Case cases[] = {
		{ 1e30, INT64_MAX },
		{ -1e30, INT64_MIN },
		{ 9223372036854775808.0, INT64_MAX },
		{ -9223372036854775808.0, INT64_MIN },
		{ std::nan(""), 0 },
		{ 7400.9, 7400 },
		{ -2.5, -2 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.real);
		Fbx::Property real;
		real.kind = Fbx::Property::Kind::Real;
		real.real = c.real;
		EXPECT_EQ(real.AsInteger(), c.integer);
		Fbx::Property array;
		array.kind = Fbx::Property::Kind::RealArray;
		array.reals = { c.real, 1.0 };
		EXPECT_EQ(array.ToIntegers(), (std::vector<int64_t>{ c.integer, 1 }));
	}

	// The version check and integer arrays of an ASCII file meet such numbers.
	for (const char* version : { "1e30", "99999999999999999999", "-1e300" })
	{
		SCOPED_TRACE(version);
		const std::string text = std::string("FBXHeaderExtension: {\n FBXVersion: ") + version + "\n}\n";
		EXPECT_FALSE(Load(text).scene);
	}
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
	m.polygons = { { 0, 1, 2 } };
	w.AddMesh(w.AddNode("Tri", "Mesh"), m);
	std::string text = w.Ascii();
	const size_t corners = text.find("PolygonVertexIndex");
	ASSERT_NE(corners, std::string::npos);
	const size_t values = text.find("a: ", corners);
	const size_t close = text.find('}', values);
	ASSERT_NE(values, std::string::npos);
	text.replace(values + 3, close - values - 3, "0,1e30,-1e30\n");
	EXPECT_FALSE(Load(text).scene); // corners beyond the control points
}
