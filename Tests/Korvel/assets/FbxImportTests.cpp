/*
 * Exercises the FBX importer end to end. Each test builds a scene with the SceneWriter helpers,
 * writes it as a file under the fixture's directory, and runs one of FbxLoader's imports: mesh,
 * animation or navigation mesh. It then checks the result code, the notes and the data the import
 * fills in. The fixture brings the loader up with Get before each test, and the opening-codes test
 * shuts it down and calls Get again before it ends. A few tests call lower pieces directly:
 * HashFbxVertex, FbxWeldMap, and CollectSkeletonNodes on a scene from Fbx::LoadScene. A scoped
 * helper changes the loader-wide ear-clipping budget and restores it.
 */
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/FbxWelding.h>

#include "FbxTestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <Platform/Fbx/Scene.h>
#include <thread>

using namespace Korvel;
using namespace Korvel::FbxTest;

namespace
{
	// Result codes are stored as uint8_t, so expected codes go through this before comparison.
	// Elsewhere the tests treat a code below 2 as success (Success is 0), and 2 or more as
	// failure.
	constexpr uint8_t Code(FbxImportCode aCode) { return static_cast<uint8_t>(aCode); }

	// Fixture for every import test: FbxFiles supplies the scratch directory (myDir) and the Write
	// helper that puts bytes into a named file there.
	class FbxImport : public FbxFiles
	{
	protected:
		void SetUp() override
		{
			FbxFiles::SetUp();
			// The loader must be up before any import; after Shutdown the imports return NotReady
			// until Get is called again.
			FbxLoader::Get();
		}

		// Writes the scene in binary as mesh.fbx, replacing the last one, and imports it with the
		// third argument false and welding as chosen.
		FbxImportResult ImportMesh(const SceneWriter& aWriter, FbxMeshData& aData, bool aWeld = true)
		{
			return FbxLoader::ImportMesh(Write("mesh.fbx", aWriter.Binary()), aData, false, aWeld);
		}
	};
}

// The three failure cases each import kind reports when opening a file, plus the NotReady code
// outside the loader's lifetime.
TEST_F(FbxImport, OpeningCodes)
{
	SceneWriter camera;
	camera.AddNode("Cam", "Camera");
	const auto missing = myDir / "missing.fbx";
	const auto text = Write("text.fbx", "this is not an FBX file\n");
	const auto cameraOnly = Write("camera.fbx", camera.Binary());
	// Expected code per import kind. A file with only a camera has no mesh and no skeleton, yet
	// the navigation-mesh import still succeeds with nothing to read.
	struct Case { const char* what; std::filesystem::path path; uint8_t mesh, animation, navmesh; };
	const Case cases[] = {
		{ "missing file", missing, Code(FbxImportCode::FileNotFound), Code(FbxImportCode::FileNotFound), Code(FbxImportCode::FileNotFound) },
		{ "text file", text, Code(FbxImportCode::SdkError), Code(FbxImportCode::SdkError), Code(FbxImportCode::SdkError) },
		{ "only a camera", cameraOnly, Code(FbxImportCode::NoMeshes), Code(FbxImportCode::NoSkeleton), Code(FbxImportCode::Success) },
	};
	for (const Case& c : cases)
	{
		// SCOPED_TRACE tags any failure inside the loop with the case's description.
		SCOPED_TRACE(c.what);
		FbxMeshData mesh;
		FbxAnimationData animation;
		FbxNavmeshData navmesh;
		EXPECT_EQ(FbxLoader::ImportMesh(c.path, mesh, false, true).code, c.mesh);
		EXPECT_EQ(FbxLoader::ImportAnimation(c.path, animation).code, c.animation);
		EXPECT_EQ(FbxLoader::ImportNavmesh(c.path, navmesh, true).code, c.navmesh);
	}
	// With the loader shut down, even a readable file gets NotReady rather than NoMeshes.
	FbxLoader::Shutdown();
	FbxMeshData mesh;
	EXPECT_EQ(FbxLoader::ImportMesh(cameraOnly, mesh, false, true).code, Code(FbxImportCode::NotReady));
	FbxLoader::Get();
	FbxLoader::Get(); // a second Get changes nothing
	// After Get again the same file yields NoMeshes, so the restart restored normal importing.
	EXPECT_EQ(FbxLoader::ImportMesh(cameraOnly, mesh, false, true).code, Code(FbxImportCode::NoMeshes));
}

// Damaged files that still look like FBX: every import fails, none crashes.
// A mesh import whose file fails to read keeps the reader's code.
TEST_F(FbxImport, MalformedFilesFailEveryImport)
{
	// A valid file with a bone, a skinned triangle and a stack is the base that each damaged copy
	// is cut from.
	SceneWriter w;
	const int64_t bone = w.AddNode("Root", "LimbNode");
	AddTriangle(w, "Tri", bone);
	w.AddStack("Take", 0, 1);
	BinaryLayout layout;
	// WriteBinary records in layout where each array header starts, so the corruptions below hit
	// known bytes.
	const std::string good = WriteBinary(w.Build(), {}, &layout);
	// Two truncations: half the file, and only its first 30 bytes.
	std::vector<std::string> damaged = { good.substr(0, good.size() / 2), good.substr(0, 30) };
	std::string badZlib = good;
	// The badZlib copy inverts the four bytes at offsets 14 to 17 past the first array's header.
	for (size_t i = layout.arrayHeaders[0] + 14; i < layout.arrayHeaders[0] + 18; ++i)
		badZlib[i] = static_cast<char>(~badZlib[i]);
	damaged.push_back(badZlib);
	std::string absurd = good;
	// The absurd copy writes 0x7fffffff over the first four bytes of the first array's header, in
	// host byte order.
	const uint32_t count = 0x7fffffff;
	std::memcpy(&absurd[layout.arrayHeaders[0]], &count, 4);
	damaged.push_back(absurd);
	// ASCII text whose Objects and Model blocks are never closed.
	damaged.push_back("; FBX 7.4.0 project file\nFBXHeaderExtension: {\n FBXVersion: 7400\n}\nObjects: {\n Model: 1, \"Model::A\" {\n");
	for (size_t i = 0; i < damaged.size(); ++i)
	{
		SCOPED_TRACE(i);
		const auto path = Write("damaged.fbx", damaged[i]);
		FbxMeshData mesh;
		FbxAnimationData animation;
		FbxNavmeshData navmesh;
		EXPECT_EQ(FbxLoader::ImportMesh(path, mesh, false, true).code, Code(FbxImportCode::SdkError));
		EXPECT_EQ(FbxLoader::ImportAnimation(path, animation).code, Code(FbxImportCode::SdkError));
		// The navigation-mesh result is kept whole so its error text can be checked as well as its
		// code.
		const FbxImportResult nav = FbxLoader::ImportNavmesh(path, navmesh, true);
		EXPECT_EQ(nav.code, Code(FbxImportCode::SdkError));
		EXPECT_FALSE(nav.error.empty());
	}
}

// One-triangle files carrying what other exporters write: an ASCII value
// list that starts on the line after "Content: ,", ASCII record names with a
// hyphen, and a binary array of bytes (type 'c', a thumbnail's pixels).
TEST_F(FbxImport, FilesFromOtherExportersImportTheirTriangle)
{
	// Files come from KORVEL_TEST_DATA_DIR, not from a SceneWriter, since their layouts are what
	// is under test.
	for (const char* file : { "content_continued.fbx", "hyphen_record.fbx", "char_array.fbx" })
	{
		SCOPED_TRACE(file);
		FbxMeshData data;
		const FbxImportResult result = FbxLoader::ImportMesh(std::filesystem::path(KORVEL_TEST_DATA_DIR) / file, data, false, true);
		EXPECT_TRUE(result.Succeeded()) << result.error;
		ASSERT_EQ(data.subMeshes.size(), 1u);
		EXPECT_EQ(data.subMeshes[0].vertices.size(), 3u);
		EXPECT_EQ(data.subMeshes[0].indices.size(), 3u);
		// Each file's triangle spans 100 units along x; an equal span shows the positions were
		// read.
		EXPECT_EQ(data.boundsMax[0] - data.boundsMin[0], 100.0f);
	}
}

// Files older than FBX 7.0 lay their objects out otherwise: refused with one
// line naming the version, in either encoding, even when the rest would not parse.
TEST_F(FbxImport, FilesOlderThanSevenAreRefusedWithALine)
{
	SceneWriter w;
	AddTriangle(w, "Tri");
	// The binary file is written with version 6100. The ASCII one puts a whole model's data in its
	// Model block, which a 7.x reader would not expect.
	const std::pair<const char*, std::string> files[] = {
		{ "binary 6.1", w.Binary({ 6100, false }) },
		{ "ASCII 6.1", "; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 6100\n}\nObjects:  {\n\tModel: \"Model::Tri\", \"Mesh\" {\n\t\tVertices: 0,0,0,1,0,0,0,1,0\n\t\tPolygonVertexIndex: 0,1,-3\n\t}\n}\n" },
	};
	for (const auto& [what, bytes] : files)
	{
		SCOPED_TRACE(what);
		const auto path = Write("old.fbx", bytes);
		FbxMeshData data;
		// Standard output is captured to check that the refusal prints exactly one line, and that
		// this line carries the result's error text.
		testing::internal::CaptureStdout();
		const FbxImportResult result = FbxLoader::ImportMesh(path, data, false, true);
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(result.code, Code(FbxImportCode::SdkError));
		EXPECT_NE(result.error.find("6100 is older than 7.0"), std::string::npos) << result.error;
		EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
		EXPECT_NE(output.find(result.error), std::string::npos) << output;
	}
}

// Normals but no UV layer: the import still succeeds, noting the missing UVs once, and splits the
// quad.
TEST_F(FbxImport, QuadWithoutUVsBecomesTwoTrianglesWithOneNote)
{
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
	m.polygons = { { 0, 1, 2, 3 } };
	// Every point carries the normal (0, 0, 1), so the quad's four corners differ only in
	// position.
	m.normals = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 }, {} } };
	w.AddMesh(w.AddNode("Quad", "Mesh"), m);
	// The same scene is checked in both encodings, binary and ASCII.
	for (const std::string& bytes : { w.Binary(), w.Ascii() })
	{
		FbxMeshData data;
		const FbxImportResult result = FbxLoader::ImportMesh(Write("quad.fbx", bytes), data, false, true);
		EXPECT_EQ(result.code, Code(FbxImportCode::SuccessWithNotes));
		EXPECT_EQ(result.NoteCount(FbxImportNote::MissingUVs), 1u);
		EXPECT_EQ(result.notes.size(), 1u);
		ASSERT_EQ(data.subMeshes.size(), 1u);
		// Four corners make two triangles, 6 indices. The corners agree within each triangle pair,
		// so welding leaves 4 vertices.
		EXPECT_EQ(data.subMeshes[0].indices.size(), 6u);
		EXPECT_EQ(data.subMeshes[0].vertices.size(), 4u);
		EXPECT_EQ(data.subMeshes[0].name, "Quad");
		// Generated tangents lie in the quad's plane.
		EXPECT_NEAR(data.subMeshes[0].vertices[0].tangent[2], 0.0f, 1e-6f);
		// With the normal along z, a tangent in the plane has z = 0 and x-y length 1.
		EXPECT_NEAR(std::hypot(data.subMeshes[0].vertices[0].tangent[0], data.subMeshes[0].vertices[0].tangent[1]), 1.0f, 1e-5f);
	}
}

// With welding on, corners equal in every hashed field share a vertex: the 36 cube corners become
// 24. With welding off each corner keeps its own vertex, so the vertex count equals the index
// count.
TEST_F(FbxImport, WeldingMergesCornersThatAgreeInEveryField)
{
	SceneWriter w;
	w.AddMesh(w.AddNode("Cube", "Mesh"), Cube());
	struct Case { bool weld; size_t vertices; };
	for (const Case c : { Case{ true, 24 }, Case{ false, 36 } })
	{
		FbxMeshData data;
		EXPECT_EQ(ImportMesh(w, data, c.weld).code, Code(FbxImportCode::Success));
		ASSERT_EQ(data.subMeshes.size(), 1u);
		EXPECT_EQ(data.subMeshes[0].vertices.size(), c.vertices);
		EXPECT_EQ(data.subMeshes[0].indices.size(), 36u);
		// Every index must stay inside the vertex array, welded or not.
		for (uint32_t i : data.subMeshes[0].indices)
			EXPECT_LT(i, c.vertices);
	}
	// Default-built vertices are compared by hash alone; the next lines each change one field.
	FbxVertex a, b;
	b.position[3] = 7.0f; // w is not hashed
	EXPECT_EQ(HashFbxVertex(a), HashFbxVertex(b));
	b.normal[0] = -0.0f; // either zero hashes alike
	EXPECT_EQ(HashFbxVertex(a), HashFbxVertex(b));
	// uvs[3] is the last UV set read, and it still counts in the hash.
	b.uvs[3][1] = 0.5f;
	EXPECT_NE(HashFbxVertex(a), HashFbxVertex(b));
}

namespace
{
	// Subtracts xyz of two float4 positions in double, ignoring w, so cross products keep
	// precision.
	std::array<double, 3> Sub(const std::array<float, 4>& aA, const std::array<float, 4>& aB) { return { double(aA[0]) - aB[0], double(aA[1]) - aB[1], double(aA[2]) - aB[2] }; }
	std::array<double, 3> Cross(const std::array<double, 3>& aA, const std::array<double, 3>& aB)
	{
		return { aA[1] * aB[2] - aA[2] * aB[1], aA[2] * aB[0] - aA[0] * aB[2], aA[0] * aB[1] - aA[1] * aB[0] };
	}
	// The second operand is a float3 normal, so the vertex normal is used without conversion.
	double Dot3(const std::array<double, 3>& aA, const std::array<float, 3>& aB) { return aA[0] * aB[0] + aA[1] * aB[1] + aA[2] * aB[2]; }
}

// Files wind their polygons counter-clockwise around their normals in a
// right-handed system. A conversion that mirrors must turn the triangles
// around too, or every triangle ends up facing away from its normal.
TEST_F(FbxImport, TrianglesWindWithTheirNormalsAfterConversion)
{
	// For each of up, front and coord: an axis index and a sign, plus the unit scale. As the
	// descriptions pair them, axis 1 is Y and 2 is Z. The first case needs no axis change; the
	// others rotate, mirror or scale.
	struct Case { const char* what; int up, upSign, front, frontSign, coord, coordSign; double unit; };
	const Case cases[] = {
		{ "the engine's own axes", 1, 1, 2, -1, 0, 1, 1.0 },
		{ "Y up right-handed", 1, 1, 2, 1, 0, 1, 1.0 },
		{ "Z up, front -Y", 2, 1, 1, -1, 0, 1, 1.0 },
		{ "Z up, front +Y", 2, 1, 1, 1, 0, 1, 1.0 },
		{ "X pointing left", 1, 1, 2, -1, 0, -1, 1.0 },
		{ "metres, Y up right-handed", 1, 1, 2, 1, 0, 1, 100.0 },
		{ "inches, the engine's own axes", 1, 1, 2, -1, 0, 1, 2.54 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		// These writer fields become the file's axis and unit settings, which the import converts
		// from.
		w.upAxis = c.up;
		w.upAxisSign = c.upSign;
		w.frontAxis = c.front;
		w.frontAxisSign = c.frontSign;
		w.coordAxis = c.coord;
		w.coordAxisSign = c.coordSign;
		w.unitScale = c.unit;
		// The cube's faces wind counter-clockwise around their outward normals.
		w.AddMesh(w.AddNode("Cube", "Mesh"), Cube());
		FbxMeshData data;
		// Welding is on by default in the fixture helper.
		ASSERT_EQ(ImportMesh(w, data).code, Code(FbxImportCode::Success));
		ASSERT_EQ(data.subMeshes.size(), 1u);
		const FbxSubMesh& s = data.subMeshes[0];
		ASSERT_EQ(s.indices.size(), 36u);
		for (size_t t = 0; t < s.indices.size(); t += 3)
		{
			const FbxVertex& a = s.vertices[s.indices[t]];
			const FbxVertex& b = s.vertices[s.indices[t + 1]];
			const FbxVertex& cc = s.vertices[s.indices[t + 2]];
			// For a counter-clockwise triangle, (b - a) x (c - a) points along its face normal, so
			// a positive dot with a's normal means the triangle faces its normal after conversion.
			EXPECT_GT(Dot3(Cross(Sub(b.position, a.position), Sub(cc.position, a.position)), a.normal), 0.0) << "triangle " << t / 3;
			// Each corner keeps its own face's normal.
			EXPECT_EQ(a.normal, b.normal);
			EXPECT_EQ(a.normal, cc.normal);
		}
	}
}

namespace
{
	// A smooth hill of n x n quads in the xz plane: heights, normals from the
	// surface, UVs indexed per corner as DCC tools write them. With aMirror
	// the right half's u runs back (mirrored UVs, as on a symmetric model).
	MeshSpec SmoothGrid(int aN, bool aMirror)
	{
		// Height is h = 0.5 sin(0.4x) cos(0.3z): a smooth surface with no creases.
		auto height = [](double x, double z) { return 0.5 * std::sin(x * 0.4) * std::cos(z * 0.3); };
		MeshSpec m;
		Layer normals{ "ByControlPoint", "Direct", {}, {} };
		Layer uvs{ "ByPolygonVertex", "IndexToDirect", {}, {} };
		for (int z = 0; z <= aN; ++z)
			for (int x = 0; x <= aN; ++x)
			{
				m.points.push_back({ double(x), height(x, z), double(z) });
				// dx and dz are the partial derivatives of h. The unit normal is (-dx, 1, -dz)
				// over its length; at x = 0, z = 0 that gives dx = 0.2, dz = 0.
				const double dx = 0.5 * 0.4 * std::cos(x * 0.4) * std::cos(z * 0.3);
				const double dz = -0.5 * 0.3 * std::sin(x * 0.4) * std::sin(z * 0.3);
				const double length = std::sqrt(dx * dx + 1 + dz * dz);
				normals.direct.insert(normals.direct.end(), { -dx / length, 1 / length, -dz / length });
				// Mirroring maps x past the middle back onto the left half: with n = 16, x = 12
				// gets u = 4.
				const int u = aMirror && x > aN / 2 ? aN - x : x;
				uvs.direct.insert(uvs.direct.end(), { double(u) / aN, double(z) / aN });
			}
		// Points are laid out row by row in z, with n + 1 points per row.
		const int row = aN + 1;
		for (int z = 0; z < aN; ++z)
			for (int x = 0; x < aN; ++x)
			{
				// Corners run (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z). Counter-clockwise
				// seen from +y, this matches the upward normals.
				const std::vector<int> quad = { z * row + x, (z + 1) * row + x, (z + 1) * row + x + 1, z * row + x + 1 };
				m.polygons.push_back(quad);
				// Each corner's UV index equals its point index, so UVs are per point even though
				// the layer maps by polygon vertex.
				uvs.index.insert(uvs.index.end(), quad.begin(), quad.end());
			}
		m.normals = { normals };
		m.uvs = { uvs };
		return m;
	}
}

// Generated tangents are averaged over the faces that share a corner, so a
// smooth surface keeps one vertex per corner; only mirrored UVs split them.
TEST_F(FbxImport, GeneratedTangentsKeepSmoothCornersWelded)
{
	constexpr int n = 16;
	struct Case { const char* what; bool mirror; size_t vertices; };
	// For n = 16, a grid of 17 x 17 points gives 289 vertices. Mirroring adds 17: one extra per
	// row on the x = 8 column, where the u direction turns, so the tangent differs on each side.
	for (const Case c : { Case{ "one UV direction", false, size_t((n + 1) * (n + 1)) }, Case{ "mirrored right half", true, size_t((n + 1) * (n + 1) + n + 1) } })
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		w.AddMesh(w.AddNode("Hill", "Mesh"), SmoothGrid(n, c.mirror));
		FbxMeshData data;
		ASSERT_EQ(ImportMesh(w, data).code, Code(FbxImportCode::Success));
		ASSERT_EQ(data.subMeshes.size(), 1u);
		const FbxSubMesh& s = data.subMeshes[0];
		// Two triangles per quad: 6 x 16 x 16 = 1536 indices.
		EXPECT_EQ(s.indices.size(), size_t(6 * n * n));
		EXPECT_EQ(s.vertices.size(), c.vertices);
		for (const FbxVertex& v : s.vertices)
		{
			const auto& t = v.tangent;
			const auto& nn = v.normal;
			// Each tangent must be unit length and perpendicular to its vertex normal.
			EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0, 1e-5);
			EXPECT_NEAR(t[0] * nn[0] + t[1] * nn[1] + t[2] * nn[2], 0.0, 1e-5);
			// u runs along +x (back along -x on the mirrored half): the tangent
			// is the surface's x slope made perpendicular to the normal.
			const double x = v.position[0], z = v.position[2];
			// The surface's derivative along x is (1, dh/dx, 0); removing its component along the
			// normal leaves the expected tangent direction.
			std::array<double, 3> slope = { 1.0, 0.5 * 0.4 * std::cos(x * 0.4) * std::cos(z * 0.3), 0.0 };
			const double along = slope[0] * nn[0] + slope[1] * nn[1] + slope[2] * nn[2];
			for (int i = 0; i < 3; ++i)
				slope[i] -= along * nn[i];
			const double length = std::sqrt(slope[0] * slope[0] + slope[1] * slope[1] + slope[2] * slope[2]);
			// On the middle column both split copies exist. The one whose tangent points along -x
			// belongs to the mirrored half.
			const bool mirrored = c.mirror && (x > n / 2 || (x == n / 2 && t[0] < 0));
			const double agreement = (slope[0] * t[0] + slope[1] * t[1] + slope[2] * t[2]) / length;
			// The cosine between the expected and the generated tangent must exceed 0.99, negated
			// on the mirrored half.
			EXPECT_GT(mirrored ? -agreement : agreement, 0.99) << x << " " << z;
		}
	}
}

// Each UV set is read through its own index array: a lightmap set whose
// indices differ from the first set's keeps its own values.
TEST_F(FbxImport, EachUVSetReadsThroughItsOwnIndices)
{
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
	m.polygons = { { 0, 1, 2 }, { 1, 3, 2 } };
	m.normals = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 }, {} } };
	// Two UV sets with different index arrays. The second set's indices 2, 0, 1, 1, 2, 0 pick
	// different pairs than the first set's.
	m.uvs = {
		Layer{ "ByPolygonVertex", "IndexToDirect", { 0, 0, 1, 0, 0, 1, 1, 1 }, { 0, 1, 2, 1, 3, 2 } },
		Layer{ "ByPolygonVertex", "IndexToDirect", { 0.125, 0.25, 0.375, 0.5, 0.625, 0.75 }, { 2, 0, 1, 1, 2, 0 } },
	};
	w.AddMesh(w.AddNode("Lightmapped", "Mesh"), m);
	FbxMeshData data;
	// Welding is off, so each of the 6 corners stays its own vertex in file order, and corner k is
	// reached through indices[k].
	ASSERT_LT(ImportMesh(w, data, false).code, 2);
	ASSERT_EQ(data.subMeshes.size(), 1u);
	const FbxSubMesh& s = data.subMeshes[0];
	ASSERT_EQ(s.vertices.size(), 6u);
	const int64_t lightmapIndex[6] = { 2, 0, 1, 1, 2, 0 };
	const int64_t firstIndex[6] = { 0, 1, 2, 1, 3, 2 };
	for (size_t corner = 0; corner < 6; ++corner)
	{
		SCOPED_TRACE(corner);
		const FbxVertex& v = s.vertices[s.indices[corner]];
		EXPECT_EQ(v.uvs[0][0], float(m.uvs[0].direct[2 * firstIndex[corner]]));
		// v is stored flipped as 1 - v. Corner 0 of the lightmap set uses index 2, so it expects
		// (0.625, 1 - 0.75 = 0.25).
		EXPECT_EQ(v.uvs[0][1], float(1.0 - m.uvs[0].direct[2 * firstIndex[corner] + 1]));
		EXPECT_EQ(v.uvs[1][0], float(m.uvs[1].direct[2 * lightmapIndex[corner]]));
		EXPECT_EQ(v.uvs[1][1], float(1.0 - m.uvs[1].direct[2 * lightmapIndex[corner] + 1]));
	}
}

// Welding takes a hash hit only when the vertices agree: two different
// vertices that collide stay two vertices.
TEST_F(FbxImport, WeldMapComparesVerticesOnAHashHit)
{
	std::vector<FbxVertex> vertices;
	// A weld map started with 4 slots; the loop further down pushes it well past that.
	FbxWeldMap map(4);
	FbxVertex a, b, aAgain;
	b.position[0] = 1.0f;
	aAgain.position[3] = 5.0f;   // w is not compared
	aAgain.normal[1] = -0.0f;    // nor the sign of zero
	// The three distinct-or-equal vertices all use one hash value, so every lookup is a collision
	// and only the comparison tells them apart.
	const uint64_t collision = 42;
	struct Step { const FbxVertex* vertex; bool added; uint32_t index; };
	// Steps: a is new (0), b is new (1) despite the shared hash, aAgain matches a (0), b again
	// matches (1).
	const Step steps[] = { { &a, true, 0 }, { &b, true, 1 }, { &aAgain, false, 0 }, { &b, false, 1 } };
	for (const Step& step : steps)
	{
		bool added = false;
		// FindOrAdd takes the vertex array, the candidate, its hash, and the index to give it if
		// new. It reports in added whether the candidate was new.
		const uint32_t index = map.FindOrAdd(vertices, *step.vertex, collision, static_cast<uint32_t>(vertices.size()), added);
		EXPECT_EQ(added, step.added);
		EXPECT_EQ(index, step.index);
		if (added)
			vertices.push_back(*step.vertex);
	}
	EXPECT_EQ(vertices.size(), 2u);
	// The table grows past its first size and keeps finding every vertex.
	for (int i = 0; i < 100; ++i)
	{
		FbxVertex v;
		v.uvs[0][0] = float(i + 2);
		bool added = false;
		// The hash is cut to 3 bits, so 102 vertices share only 8 values. Each new vertex still
		// gets the next index, vertices.size().
		EXPECT_EQ(map.FindOrAdd(vertices, v, HashFbxVertex(v) & 7, static_cast<uint32_t>(vertices.size()), added), vertices.size());
		ASSERT_TRUE(added);
		vertices.push_back(v);
	}
	for (uint32_t i = 0; i < vertices.size(); ++i)
	{
		bool added = true;
		const uint64_t hash = i < 2 ? collision : HashFbxVertex(vertices[i]) & 7;
		// Every vertex is found again, so the 999 offered as a new index is never returned and
		// added stays false.
		EXPECT_EQ(map.FindOrAdd(vertices, vertices[i], hash, 999, added), i);
		EXPECT_FALSE(added);
	}
}

TEST_F(FbxImport, MaterialSlotsSplitPolygons)
{
	// Per case: how many materials connect to the node, whether the mesh writes a material layer,
	// and, per submesh, the expected materialIndex and triangle count.
	struct Case { const char* what; int materials; bool layer; std::vector<int32_t> indices; std::vector<size_t> triangles; };
	const Case cases[] = {
		{ "alternating materials", 2, true, { 1, 2 }, { 2, 2 } },
		{ "two materials without a layer", 2, false, { 1, 2 }, { 4, 4 } },
		{ "no material", 0, false, { 0 }, { 4 } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		// This first material connects to no node; it holds scene position 0, which puts the
		// connected ones at 1 and 2.
		w.AddMaterial("Unused"); // scene position 0
		const int64_t node = w.AddNode("M", "Mesh");
		MeshSpec m;
		m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
		m.polygons = { { 0, 1, 2 }, { 1, 3, 2 }, { 0, 2, 1 }, { 1, 2, 3 } };
		m.uvs = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1, 1, 1 }, {} } };
		m.hasMaterialLayer = c.layer;
		// Polygons alternate slots 0 and 1, so with the layer each material gets two of the four
		// triangles.
		m.materialIndices = { 0, 1, 0, 1 };
		w.AddMesh(node, m);
		for (int i = 0; i < c.materials; ++i)
			w.Connect(w.AddMaterial("Mat" + std::to_string(i)), node);
		FbxMeshData data;
		// Code below 2: success, with or without notes.
		ASSERT_LT(ImportMesh(w, data).code, 2);
		ASSERT_EQ(data.subMeshes.size(), c.triangles.size());
		for (size_t s = 0; s < c.triangles.size(); ++s)
		{
			EXPECT_EQ(data.subMeshes[s].indices.size(), 3 * c.triangles[s]);
			EXPECT_EQ(data.subMeshes[s].materialIndex, c.indices[s]);
			// Each submesh's indices start at 0, so every submesh has its own vertex array.
			EXPECT_EQ(*std::min_element(data.subMeshes[s].indices.begin(), data.subMeshes[s].indices.end()), 0u);
		}
	}
}

// An import lets a mesh's arrays go once its vertices are made; a mesh two
// nodes instance must still be whole for the second node.
TEST_F(FbxImport, InstancedMeshImportsForEveryNode)
{
	SceneWriter w;
	const int64_t first = w.AddNode("First", "Mesh");
	const int64_t geometry = w.AddMesh(first, Cube());
	// The same geometry is connected under a second node, so one mesh is instanced twice.
	w.Connect(geometry, w.AddNode("Second", "Mesh"));
	FbxMeshData data;
	ASSERT_EQ(ImportMesh(w, data).code, Code(FbxImportCode::Success));
	ASSERT_EQ(data.subMeshes.size(), 2u);
	for (const FbxSubMesh& s : data.subMeshes)
	{
		EXPECT_EQ(s.vertices.size(), 24u);
		EXPECT_EQ(s.indices, data.subMeshes[0].indices);
		for (size_t v = 0; v < s.vertices.size(); ++v)
		{
			const FbxVertex a = s.vertices[v], b = data.subMeshes[0].vertices[v];
			// memcmp compares raw bytes, so the second node's vertices must match the first's in
			// every field.
			EXPECT_EQ(std::memcmp(&a, &b, sizeof(FbxVertex)), 0);
		}
	}
}

namespace
{
	// Six bones below a root; the triangle's control points carry the given weights.
	struct SkinCase
	{
		// Each case gives control point 0 the listed weights, with bone i getting weights[i], and
		// states the bone indices and weights the vertex must end up with.
		const char* what;
		std::vector<double> weights; // influences of control point 0, bone i gets weights[i]
		// Skeleton indices: Root is 0, so Bone i sits at index i + 1.
		std::array<uint32_t, 4> bones;
		std::array<float, 4> expected;
		// How many TooManyInfluences notes the import should report.
		uint32_t tooMany;
	};
}

TEST_F(FbxImport, SkinWeightsKeepTheFourLargest)
{
	// Six weights keep the four largest, 0.4, 0.2, 0.15 and 0.1 (sum 0.85). The dropped 0.15 is
	// shared equally, 0.0375 each, giving 0.4375 and so on. Of the two 0.1 weights the earlier
	// bone, index 4, is kept. Two weights are sorted but not normalised. A zero weight is dropped
	// with no note.
	const SkinCase cases[] = {
		{ "six influences", { 0.4, 0.2, 0.15, 0.1, 0.1, 0.05 }, { 1, 2, 3, 4 }, { 0.4375f, 0.2375f, 0.1875f, 0.1375f }, 1 },
		{ "two influences, not normalised", { 0.3, 0.5 }, { 2, 1, 0, 0 }, { 0.5f, 0.3f, 0, 0 }, 0 },
		{ "five with a zero remainder", { 0.1, 0.2, 0.3, 0.4, 0.0 }, { 4, 3, 2, 1 }, { 0.4f, 0.3f, 0.2f, 0.1f }, 0 },
	};
	for (const SkinCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		const int64_t root = w.AddNode("Root", "LimbNode");
		std::vector<int64_t> bones;
		for (int i = 0; i < 6; ++i)
			bones.push_back(w.AddNode("Bone" + std::to_string(i), "LimbNode", root));
		const int64_t mesh = AddTriangle(w, "Skinned");
		// The writer gives the geometry the id right after its node's.
		const int64_t geometry = mesh + 1; // AddMesh takes the id after the node's
		std::vector<ClusterSpec> clusters;
		for (size_t i = 0; i < c.weights.size(); ++i)
		{
			ClusterSpec cluster;
			cluster.bone = bones[i];
			cluster.indices = { 0 };
			cluster.weights = { c.weights[i] };
			if (i == 0)
			{
				// Control point 1 also gets full weight from the first cluster, leaving point 2 as
				// the only one without an influence.
				cluster.indices.push_back(1);
				cluster.weights.push_back(1.0);
			}
			// Element 12 is the bind matrix's x translation, in the last row as the offset(3, 0)
			// checks below read it.
			cluster.transformLink[12] = double(i + 1); // bind position x = i + 1
			clusters.push_back(cluster);
		}
		w.AddSkin(geometry, clusters);
		FbxMeshData data;
		const FbxImportResult result = ImportMesh(w, data);
		ASSERT_LT(result.code, 2);
		ASSERT_EQ(data.subMeshes.size(), 1u);
		const FbxVertex& v = data.subMeshes[0].vertices[0];
		EXPECT_EQ(v.boneIndices, c.bones);
		for (int i = 0; i < 4; ++i)
			EXPECT_NEAR(v.boneWeights[i], c.expected[i], 1e-6f);
		EXPECT_EQ(result.NoteCount(FbxImportNote::TooManyInfluences), c.tooMany);
		// Control point 2 has no influence.
		EXPECT_EQ(result.NoteCount(FbxImportNote::NoInfluences), 1u);
		// Offset = inverse of the bone's bind matrix (the mesh is bound at the origin).
		EXPECT_FLOAT_EQ(data.skeleton.bones[1].offset(3, 0), -1.0f);
		EXPECT_FLOAT_EQ(data.skeleton.bones[0].offset(3, 0), 0.0f); // no cluster names Root
	}
}

TEST_F(FbxImport, OnlyFourUVAndColourSetsAreRead)
{
	SceneWriter w;
	const int64_t node = w.AddNode("M", "Mesh");
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
	m.polygons = { { 0, 1, 2 } };
	// Five sets of each kind are written; only the first four of each may be read.
	for (int set = 0; set < 5; ++set)
	{
		const double s = set;
		// UV set s holds (s, 0.25) at every corner; the import stores v as 1 - 0.25 = 0.75.
		m.uvs.push_back(Layer{ "ByPolygonVertex", "IndexToDirect", { s, 0.25, s, 0.25, s, 0.25 }, { 0, 1, 2 } });
		// Colour set s holds RGBA (s, 0, 0, 1) at each of the three corners.
		m.colors.push_back(Layer{ "ByPolygonVertex", "Direct", { s, 0, 0, 1, s, 0, 0, 1, s, 0, 0, 1 }, {} });
	}
	// A colour set mapped some other way keeps the default colour.
	m.colors[3].mapping = "AllSame";
	// Set 4 of each kind is the fifth and must be left out.
	w.AddMesh(node, m);
	FbxMeshData data;
	ASSERT_LT(ImportMesh(w, data).code, 2);
	const FbxVertex& v = data.subMeshes[0].vertices[0];
	for (int set = 0; set < 4; ++set)
	{
		EXPECT_EQ(v.uvs[set][0], float(set));
		EXPECT_EQ(v.uvs[set][1], 0.75f); // v is flipped
	}
	EXPECT_EQ(v.colors[2][0], 2.0f);
	// With the AllSame mapping, colour set 3 keeps the default (0, 0, 0, 1).
	EXPECT_EQ(v.colors[3], (std::array<float, 4>{ 0, 0, 0, 1 }));
}

TEST_F(FbxImport, UnreadableReferenceModeFailsTheImport)
{
	SceneWriter w;
	const int64_t node = w.AddNode("M", "Mesh");
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
	m.polygons = { { 0, 1, 2 } };
	m.uvs = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1 }, {} } };
	// The normals use the reference mode "Index", which the import refuses rather than guessing.
	m.normals = { Layer{ "ByControlPoint", "Index", { 0, 0, 1 }, { 0, 0, 0 } } };
	w.AddMesh(node, m);
	FbxMeshData data;
	const FbxImportResult result = ImportMesh(w, data);
	EXPECT_GE(result.code, 2);
	EXPECT_EQ(result.error, "Invalid Reference Mode!");
}

TEST_F(FbxImport, NodeWalkFindsBonesSocketsAndEvents)
{
	SceneWriter w;
	// Bone names lose the part before the colon: A:Root becomes Root, and so does B:Root below the
	// null Group.
	const int64_t a = w.AddNode("A:Root", "LimbNode");
	const int64_t spine = w.AddNode("A:Spine", "LimbNode", a);
	const int64_t hand = w.AddNode("Hand_R", "LimbNode", spine);
	// Nulls named with _skt or _socket below a bone become sockets. Nulls named with _event or
	// _evt become events; Step_Evt, spelt with a capital E, is neither.
	w.AddNode("Hand_R_skt", "Null", hand);
	w.AddNode("Gun_socket", "Null", spine);
	w.AddNode("Step_event", "Null");
	w.AddNode("Step_Evt", "Null", hand);
	w.AddNode("Hit_evt", "Null", hand);
	const int64_t group = w.AddNode("Group", "Null");
	w.AddNode("B:Root", "LimbNode", group);
	AddTriangle(w, "Body");
	FbxMeshData data;
	const FbxImportResult result = ImportMesh(w, data);
	EXPECT_EQ(result.code, Code(FbxImportCode::SuccessWithNotes));
	// B:Root repeats Root's stripped name: the import notes it once and keeps it as a fourth bone
	// with no parent.
	EXPECT_EQ(result.NoteCount(FbxImportNote::DuplicateBoneName), 1u);
	const FbxSkeleton& s = data.skeleton;
	ASSERT_EQ(s.bones.size(), 4u);
	struct Bone { const char* name; int32_t parent; std::vector<int32_t> children; };
	const Bone expected[] = { { "Root", -1, { 1 } }, { "Spine", 0, { 2 } }, { "Hand_R", 1, {} }, { "Root", -1, {} } };
	for (size_t i = 0; i < 4; ++i)
	{
		EXPECT_EQ(s.bones[i].name, expected[i].name);
		EXPECT_EQ(s.bones[i].parent, expected[i].parent);
		EXPECT_EQ(s.bones[i].children, expected[i].children);
	}
	EXPECT_EQ(s.bones[3].nodeName, "B:Root");
	// The name map keeps the first bone of that name, index 0.
	EXPECT_EQ(s.boneIndices.at("Root"), 0);
	ASSERT_EQ(s.sockets.size(), 2u);
	EXPECT_EQ(s.sockets.at("Hand_R_skt").parent, 2);
	EXPECT_EQ(s.sockets.at("Gun_socket").parent, 1);

	// Events: the walk itself, as the animation import uses it.
	Fbx::LoadResult loaded = Fbx::LoadScene(w.Binary());
	ASSERT_TRUE(loaded.scene);
	FbxImportResult notes;
	FbxSkeleton skeleton;
	std::vector<FbxEventNode> events;
	std::vector<FbxSocket> sockets;
	// The last argument is the parent index for the root node's children: -1, no bone.
	EXPECT_TRUE(CollectSkeletonNodes(loaded.scene->GetRootNode(), notes, skeleton, events, sockets, -1));
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].name, "Hit_evt");
	// Hit_evt hangs below Hand_R, bone 2; Step_event at the scene root gets -1.
	EXPECT_EQ(events[0].parent, 2);
	EXPECT_EQ(events[1].name, "Step_event");
	EXPECT_EQ(events[1].parent, -1);
}

// Exporters place socket nodes away from their bone, at times below other
// nodes: the socket keeps its bind transform relative to the bone.
TEST_F(FbxImport, SocketsKeepTheirTransformRelativeToTheirBone)
{
	SceneWriter w;
	// Each node takes its parent and local translation, then rotation in degrees.
	const int64_t root = w.AddNode("Root", "LimbNode", 0, { { 0, 50, 0 } });
	const int64_t hand = w.AddNode("Hand", "LimbNode", root, { { 0, 10, 0 }, { 0, 0, 90 } });
	const int64_t grip = w.AddNode("Grip", "Null", hand, { { 2, 0, 0 } });
	// Gun_skt hangs below the null Grip, not directly below the bone.
	w.AddNode("Gun_skt", "Null", grip, { { 3, 0, 0 }, { 90, 0, 0 } });
	w.AddNode("Hand_socket", "Null", hand);
	AddTriangle(w, "Body");
	FbxMeshData data;
	ASSERT_LT(ImportMesh(w, data).code, 2);
	const FbxSkeleton& s = data.skeleton;
	ASSERT_EQ(s.sockets.size(), 2u);
	const FbxSocket& gun = s.sockets.at("Gun_skt");
	EXPECT_EQ(gun.parent, 1);
	// 5 along the hand's own x (through Grip), turned 90 degrees about x;
	// not the bone's turn, nor the 50 + 10 the bones stand above the origin.
	const float expected[4][4] = { { 1, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, -1, 0, 0 }, { 5, 0, 0, 1 } };
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(gun.matrix(r, c), expected[r][c], 1e-5f) << r << ", " << c;
	// A socket with no offset directly below its bone gets the identity matrix.
	EXPECT_EQ(s.sockets.at("Hand_socket").matrix, CommonUtilities::Matrix4x4<float>());
}

TEST_F(FbxImport, SocketsNeedABone)
{
	SceneWriter w;
	// A socket name at the scene root has no bone above it: it is dropped without a note.
	w.AddNode("Lonely_skt", "Null");
	AddTriangle(w, "Body");
	FbxMeshData data;
	EXPECT_EQ(ImportMesh(w, data).code, Code(FbxImportCode::Success));
	EXPECT_TRUE(data.skeleton.sockets.empty());
	EXPECT_TRUE(data.skeleton.bones.empty());
}

TEST_F(FbxImport, BoundsAlwaysHoldTheOrigin)
{
	SceneWriter w;
	const int64_t node = w.AddNode("Far", "Mesh");
	MeshSpec m;
	// The triangle lies far from the origin, between (100, 2, 3) and (110, 10, 10).
	m.points = { { 100, 2, 3 }, { 110, 10, 10 }, { 105, 5, 5 } };
	m.polygons = { { 0, 1, 2 } };
	m.uvs = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1 }, {} } };
	w.AddMesh(node, m);
	FbxMeshData data;
	ASSERT_LT(ImportMesh(w, data).code, 2);
	// The bounds are grown from the origin, so the minimum stays at 0 although every point is
	// larger.
	EXPECT_EQ(data.boundsMin, (std::array<float, 3>{ 0, 0, 0 }));
	EXPECT_EQ(data.boundsMax, (std::array<float, 3>{ 110, 10, 10 }));
}

TEST_F(FbxImport, LodGroups)
{
	{
		SCOPED_TRACE("levels are the group's own children");
		SceneWriter w;
		// Meshes that are direct children of a LodGroup each become a submesh, in order.
		const int64_t group = w.AddNode("Lods", "LodGroup");
		AddTriangle(w, "Lod0", group);
		AddTriangle(w, "Lod1", group);
		FbxMeshData data;
		EXPECT_EQ(ImportMesh(w, data).code, Code(FbxImportCode::Success));
		EXPECT_TRUE(data.hasLodGroups);
		ASSERT_EQ(data.subMeshes.size(), 2u);
		EXPECT_EQ(data.subMeshes[1].name, "Lod1");
	}
	{
		SCOPED_TRACE("levels are meshes below null children");
		SceneWriter w;
		const int64_t group = w.AddNode("Lods", "LodGroup");
		// The 51 in the bounds comes from these levels: when levels sit below null children no
		// submesh is made, but the bounds still take them in.
		AddTriangle(w, "Lod0", w.AddNode("Level0", "Null", group), 50);
		AddTriangle(w, "Lod1", w.AddNode("Level1", "Null", group));
		FbxMeshData data;
		EXPECT_EQ(ImportMesh(w, data).code, Code(FbxImportCode::Success));
		EXPECT_TRUE(data.hasLodGroups);
		EXPECT_TRUE(data.subMeshes.empty());
		EXPECT_EQ(data.boundsMax[0], 51.0f); // the left-out levels still count
	}
}

namespace
{
	// A rig for the animation tests. Root's x goes from 0 to 30 over one second, so at 30 frames
	// per second frame k has x = k. Spine stands 10 above Root.
	SceneWriter AnimatedRig(double aStart, double aStop)
	{
		SceneWriter w;
		const int64_t root = w.AddNode("Rig:Root", "LimbNode");
		const int64_t spine = w.AddNode("Rig:Spine", "LimbNode", root, { { 0, 10, 0 } });
		const int64_t step = w.AddNode("Footstep_evt", "Null", spine);
		const int64_t odd = w.AddNode("Odd_evt", "Null", spine);
		w.AddNode("Hand_skt", "Null", spine, { { 1, 2, 3 } });
		w.AddStack("Walk", aStart, aStop);
		w.AddCurve(root, "Lcl Translation", 0, { { 0.0, 0.0 }, { 1.0, 30.0 } });
		// Footstep_evt rises to 5 at frame 10 and is back to 0 at frame 11, so its event holds at
		// frame 10 alone.
		w.AddCurve(step, "Lcl Translation", 1, { { 0.0, 0.0, 0x2 }, { 10.0 / 30.0, 5.0, 0x2 }, { 11.0 / 30.0, 0.0, 0x2 } });
		// Odd_evt's x key of 1 and y key of -1 sum to zero, which must not count as an event.
		w.AddCurve(odd, "Lcl Translation", 0, { { 0.0, 1.0 } });
		w.AddCurve(odd, "Lcl Translation", 1, { { 0.0, -1.0 } });
		return w;
	}
}

TEST_F(FbxImport, AnimationBakesEveryFrame)
{
	struct Case { double start, stop; uint32_t frames; double duration; float firstX; };
	// One second at 30 frames per second bakes frames 0 to 30: 31 frames. Frames 10 to 20 give 11
	// frames, with Root's x at 10 on the first.
	const Case cases[] = {
		{ 0.0, 1.0, 31, 1.0, 0.0f },
		{ 10.0 / 30.0, 20.0 / 30.0, 11, 10.0 / 30.0, 10.0f },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.frames);
		FbxAnimationData data;
		const FbxImportResult result = FbxLoader::ImportAnimation(Write("anim.fbx", AnimatedRig(c.start, c.stop).Binary()), data);
		ASSERT_EQ(result.code, Code(FbxImportCode::Success));
		EXPECT_EQ(data.frameCount, c.frames);
		ASSERT_EQ(data.frames.size(), c.frames);
		EXPECT_NEAR(data.duration, c.duration, 1e-9);
		EXPECT_EQ(data.frameRate, 30.0f);
		EXPECT_EQ(data.takeName, "Walk");
		EXPECT_EQ(data.eventNames, (std::vector<std::string>{ "Footstep_evt", "Odd_evt" }));
		const FbxAnimationFrame& first = data.frames.front();
		// Transforms are row-major with translation in row 3, so (3, 0) is x and (3, 1) is y.
		EXPECT_NEAR(first.localBoneTransforms.at("Root")(3, 0), c.firstX, 1e-4f);
		EXPECT_NEAR(first.globalBoneTransforms.at("Spine")(3, 1), 10.0f, 1e-4f);
		EXPECT_NEAR(first.globalBoneTransforms.at("Spine")(3, 0), c.firstX, 1e-4f);
		EXPECT_EQ(first.localSocketTransforms.at("Hand_skt")(3, 2), 3.0f);
		for (uint32_t k = 0; k < c.frames; ++k)
		{
			// Baked frame k corresponds to file frame k plus the rounded start: a start of 10/30 s
			// makes k = 0 file frame 10.
			const int frame = static_cast<int>(k) + static_cast<int>(std::lround(c.start * 30));
			EXPECT_EQ(data.frames[k].events.at("Footstep_evt"), frame == 10) << frame;
			EXPECT_FALSE(data.frames[k].events.at("Odd_evt")); // (1, -1, 0) sums to zero
		}
	}
}

TEST_F(FbxImport, AnimationFailures)
{
	SceneWriter noSkeleton;
	const int64_t n = noSkeleton.AddNode("Thing", "Null");
	noSkeleton.AddStack("Take", 0, 1);
	noSkeleton.AddCurve(n, "Lcl Translation", 0, { { 0.0, 0.0 }, { 1.0, 1.0 } });
	SceneWriter noStack;
	noStack.AddNode("Root", "LimbNode");
	SceneWriter zeroRate = AnimatedRig(0, 1);
	// A timeMode of 14 asks for a custom rate, here 0, which the import refuses.
	zeroRate.timeMode = 14; // custom, with a custom rate of 0
	// 1e7 seconds at 30 frames per second would be 3e8 frames; the import refuses to bake it.
	SceneWriter endless = AnimatedRig(0, 1e7);
	// A stop before the start is not an error; it yields no frames.
	SceneWriter backwards = AnimatedRig(1, 0);
	struct Case { const char* what; const SceneWriter* writer; uint8_t code; size_t frames; };
	const Case cases[] = {
		{ "no skeleton", &noSkeleton, Code(FbxImportCode::NoSkeleton), 0 },
		{ "no animation stack", &noStack, Code(FbxImportCode::NoAnimationStack), 0 },
		{ "custom frame rate of zero", &zeroRate, Code(FbxImportCode::SdkError), 0 },
		{ "a take too long to bake", &endless, Code(FbxImportCode::SdkError), 0 },
		{ "stop before start", &backwards, Code(FbxImportCode::Success), 0 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		FbxAnimationData data;
		EXPECT_EQ(FbxLoader::ImportAnimation(Write("anim.fbx", c.writer->Binary()), data).code, c.code);
		EXPECT_EQ(data.frames.size(), c.frames);
	}
}

TEST_F(FbxImport, NavmeshWeldsCornersByPosition)
{
	SceneWriter w;
	const int64_t node = w.AddNode("Floor", "Mesh");
	MeshSpec m;
	// Point 4 lies where point 1 does, so welding by position leaves four vertices.
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 }, { 1, 0, 0 } };
	m.polygons = { { 0, 1, 2 }, { 0, 2, 3 }, { 4, 2, 3, 0 } };
	w.AddMesh(node, m);
	// A mesh node with no geometry adds no part.
	w.AddNode("Empty", "Mesh"); // no geometry: no part
	FbxNavmeshData data;
	const auto path = Write("nav.fbx", w.Binary());
	EXPECT_EQ(FbxLoader::ImportNavmesh(path, data, true).code, Code(FbxImportCode::Success));
	ASSERT_EQ(data.parts.size(), 1u);
	EXPECT_EQ(data.parts[0].name, "Floor");
	EXPECT_EQ(data.parts[0].vertices.size(), 4u); // point 4 repeats point 1
	ASSERT_EQ(data.parts[0].polygons.size(), 4u); // the quad became two triangles
	// With triangulation on, the first two triangles keep their points; the quad follows as two
	// triangles.
	EXPECT_EQ(data.parts[0].polygons[1], (std::vector<uint32_t>{ 0, 2, 3 }));
	EXPECT_EQ(data.path, path.string());
	FbxNavmeshData untriangulated;
	// Triangulation off keeps the quad as one four-corner polygon.
	EXPECT_EQ(FbxLoader::ImportNavmesh(path, untriangulated, false).code, Code(FbxImportCode::Success));
	EXPECT_EQ(untriangulated.parts[0].polygons[2].size(), 4u);
}

// A navigation mesh reads only positions: a part holds one per distinct
// point its polygons use, however many corners name them. One polygon of
// 3,000 corners over three points holds three, triangulated or not.
TEST_F(FbxImport, NavmeshHoldsPositionsByPointNotByCorner)
{
	SceneWriter w;
	MeshSpec m;
	m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 } };
	m.polygons.emplace_back();
	// Corners cycle 0, 1, 2 a thousand times over three points.
	for (int k = 0; k < 3000; ++k)
		m.polygons[0].push_back(k % 3);
	w.AddMesh(w.AddNode("Floor", "Mesh"), m);
	const auto path = Write("nav.fbx", w.Binary());
	for (const bool triangulate : { true, false })
	{
		SCOPED_TRACE(triangulate ? "triangulated" : "as written");
		FbxNavmeshData data;
		ASSERT_EQ(FbxLoader::ImportNavmesh(path, data, triangulate).code, Code(FbxImportCode::Success));
		ASSERT_EQ(data.parts.size(), 1u);
		const FbxNavmeshPart& part = data.parts[0];
		EXPECT_EQ(part.vertices.size(), 3u);
		// Capacity is checked too, so positions are reserved per point and not per corner.
		EXPECT_LE(part.vertices.capacity() * sizeof(part.vertices[0]), 3 * sizeof(std::array<float, 4>)) << "bytes reserved for positions";
		// Split as a fan, 3000 corners give 3000 - 2 = 2998 triangles.
		EXPECT_EQ(part.polygons.size(), triangulate ? 2998u : 1u);
	}
}

namespace
{
	// One polygon through aPoints in the x-y plane, facing +z, with a normal
	// and a UV per point: an import notes nothing else about it.
	MeshSpec Outline(const std::vector<std::array<double, 3>>& aPoints)
	{
		// One polygon through every point in order, each with normal (0, 0, 1) and UV (x, y), so
		// an import has nothing else to note.
		MeshSpec m;
		m.points = aPoints;
		m.polygons.emplace_back();
		Layer normals{ "ByControlPoint", "Direct", {}, {} }, uvs{ "ByControlPoint", "Direct", {}, {} };
		for (size_t k = 0; k < aPoints.size(); ++k)
		{
			m.polygons[0].push_back(static_cast<int>(k));
			normals.direct.insert(normals.direct.end(), { 0, 0, 1 });
			uvs.direct.insert(uvs.direct.end(), { aPoints[k][0], aPoints[k][1] });
		}
		m.normals = { normals };
		m.uvs = { uvs };
		return m;
	}

	// Sets the loader's ear-clipping budget for a scope.
	class ClippingBudgetScope
	{
	public:
		// Keeps the loader's current budget so the destructor can put it back.
		explicit ClippingBudgetScope(uint64_t aCornerTests)
			: myOld(FbxLoader::EarClippingBudget())
		{
			FbxLoader::SetEarClippingBudget(aCornerTests);
		}
		~ClippingBudgetScope() { FbxLoader::SetEarClippingBudget(myOld); }
		// Copies are deleted so the old budget is restored only once.
		ClippingBudgetScope(const ClippingBudgetScope&) = delete;
		ClippingBudgetScope& operator=(const ClippingBudgetScope&) = delete;

	private:
		uint64_t myOld;
	};
}

// Past a file's ear-clipping budget the polygons left are split as fans,
// which may flip a concave one: the mesh and the navigation-mesh imports
// then end with a note, named on the notes' line. Fans made at any budget
// (no ear, more than 256 corners) are no news. A notched square (corner 3
// reflex, its fan flips) costs 14 corner tests to clip.
TEST_F(FbxImport, ASpentEarClippingBudgetIsNoted)
{
	// The notched square: corner 3 at (2, 1) points inward. Split as a fan, this polygon flips.
	const MeshSpec notch = Outline({ { 0, 0, 0 }, { 4, 0, 0 }, { 4, 4, 0 }, { 2, 1, 0 }, { 0, 4, 0 } });
	const MeshSpec triangle = Outline({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
	const MeshSpec line = Outline({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 } });
	// StarCorners(300) has more than 256 corners, so it is split as a fan at any budget.
	const MeshSpec star = Outline(StarCorners(300));
	struct Case
	{
		const char* what;
		uint64_t budget;
		std::vector<MeshSpec> meshes;
		bool noted;
	};
	// The budget counts corner tests and covers one import of one file. Two notches at 14 spend it
	// on the first, so the second falls back to a fan and is noted. One notch at exactly 14 fits.
	const Case cases[] = {
		{ "no budget, a notched square", 0, { notch }, true },
		{ "one notched square's budget, two of them", 14, { notch, notch }, true },
		{ "exactly one notched square's budget, one", 14, { notch }, false },
		{ "the full budget, two notched squares", Fbx::theEarClippingBudget, { notch, notch }, false },
		{ "no budget, a triangle", 0, { triangle }, false },
		{ "no budget, 300 corners (a fan at any budget)", 0, { star }, false },
		{ "the full budget, corners in a line (no ear)", Fbx::theEarClippingBudget, { line }, false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneWriter w;
		for (size_t i = 0; i < c.meshes.size(); ++i)
			w.AddMesh(w.AddNode("M" + std::to_string(i), "Mesh"), c.meshes[i]);
		const auto path = Write("outline.fbx", w.Binary());
		// The budget is set after the file is written and applies to both imports below; it is
		// restored when the iteration ends.
		const ClippingBudgetScope budget(c.budget);
		FbxMeshData mesh;
		FbxNavmeshData navmesh;
		// Both import kinds read the same file under the same budget and must report it alike.
		const std::pair<const char*, FbxImportResult> imports[] = {
			{ "mesh", FbxLoader::ImportMesh(path, mesh, false, true) },
			{ "navigation mesh", FbxLoader::ImportNavmesh(path, navmesh, true) },
		};
		for (const auto& [what, result] : imports)
		{
			SCOPED_TRACE(what);
			EXPECT_EQ(result.code, Code(c.noted ? FbxImportCode::SuccessWithNotes : FbxImportCode::Success)) << result.DescribeNotes();
			// At most one note per import, however many polygons fall back to fans.
			EXPECT_EQ(result.NoteCount(FbxImportNote::EarClippingBudgetSpent), c.noted ? 1u : 0u);
			EXPECT_EQ(result.notes.size(), c.noted ? 1u : 0u);
			if (c.noted)
			{
				// DescribeNotes must name the spent budget in its text.
				EXPECT_NE(result.DescribeNotes().find("ear-clipping budget spent"), std::string::npos) << result.DescribeNotes();
			}
		}
	}
}

// Imports from several threads are serialised by the loader.
TEST_F(FbxImport, ConcurrentImportsAllSucceed)
{
	SceneWriter w;
	w.AddMesh(w.AddNode("Cube", "Mesh"), Cube());
	// Each thread reads the same two files, written once before any thread starts.
	const auto mesh = Write("cube.fbx", w.Binary());
	const auto anim = Write("anim.fbx", AnimatedRig(0, 1).Binary());
	std::atomic<int> failures{ 0 };
	std::vector<std::thread> threads;
	// Four threads, five imports each: even threads import the cube mesh, odd threads the
	// animation.
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < 5; ++i)
			{
				if (t % 2 == 0)
				{
					FbxMeshData data;
					// A wrong code or wrong data both count as a failure; the counter is atomic
					// because threads write it at once.
					if (FbxLoader::ImportMesh(mesh, data, false, true).code != 0 || data.subMeshes.at(0).vertices.size() != 24)
						++failures;
				}
				else
				{
					FbxAnimationData data;
					if (FbxLoader::ImportAnimation(anim, data).code != 0 || data.frames.size() != 31)
						++failures;
				}
			}
		});
	// All threads are joined before the count is read.
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(failures.load(), 0);
}
