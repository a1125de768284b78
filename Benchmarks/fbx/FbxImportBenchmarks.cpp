// Import of 100,000-triangle binary FBX meshes, reported as time per import,
// file MB/s and the heap the import holds at its peak (file bytes, scene,
// working tables and the result together) against the file's size
// (peak_per_file) and against the size of the same file written without
// compressed arrays (peak_per_content: the two differ for compressed files,
// whose arrays take several times their bytes once read).
//
// Two shapes: a flat grid with normals and UVs per control point (arrays
// compressed), and a smooth hill of 224 x 224 quads (100,352 triangles,
// 50,625 corners) written with plain arrays: once with its normals and UV
// set per control point (a 3.85 MiB file), once with normals per corner and
// the UV set indexed per corner, as DCC tools write them. A third shape is
// written as Blender writes its meshes (see BlenderShapedFile).
#include <Korvel/assets/FbxLoader.h>

#include <Platform/Fbx/Scene.h>

#include "FbxWriter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <unistd.h>

using namespace Korvel;
using namespace Korvel::FbxTest;

// Heap accounting for the peak-memory counters: every allocation of the
// program goes through these.
namespace
{
	std::atomic<int64_t> theHeapInUse{ 0 };
	std::atomic<int64_t> theHeapPeak{ 0 };

	void* Allocate(size_t aSize)
	{
		void* p = std::malloc(aSize == 0 ? 1 : aSize);
		if (p == nullptr)
			throw std::bad_alloc();
		const int64_t now = theHeapInUse.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) + static_cast<int64_t>(malloc_usable_size(p));
		int64_t peak = theHeapPeak.load();
		while (now > peak && !theHeapPeak.compare_exchange_weak(peak, now))
		{
		}
		return p;
	}

	void Release(void* aPointer)
	{
		if (aPointer == nullptr)
			return;
		theHeapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(aPointer)));
		std::free(aPointer);
	}
}

void* operator new(size_t aSize) { return Allocate(aSize); }
void* operator new[](size_t aSize) { return Allocate(aSize); }
void operator delete(void* aPointer) noexcept { Release(aPointer); }
void operator delete[](void* aPointer) noexcept { Release(aPointer); }
void operator delete(void* aPointer, size_t) noexcept { Release(aPointer); }
void operator delete[](void* aPointer, size_t) noexcept { Release(aPointer); }

namespace
{
	// A grid of quads: 50,000 quads become 100,000 triangles.
	std::string FlatGridFile(int aQuadsX, int aQuadsY, bool aCompressed)
	{
		SceneWriter w;
		const int64_t node = w.AddNode("Grid", "Mesh");
		MeshSpec m;
		for (int y = 0; y <= aQuadsY; ++y)
			for (int x = 0; x <= aQuadsX; ++x)
				m.points.push_back({ double(x), 0.0, double(y) });
		Layer normals{ "ByControlPoint", "Direct", {}, {} };
		Layer uvs{ "ByControlPoint", "Direct", {}, {} };
		for (int y = 0; y <= aQuadsY; ++y)
			for (int x = 0; x <= aQuadsX; ++x)
			{
				normals.direct.insert(normals.direct.end(), { 0.0, 1.0, 0.0 });
				uvs.direct.insert(uvs.direct.end(), { double(x) / aQuadsX, double(y) / aQuadsY });
			}
		const int row = aQuadsX + 1;
		for (int y = 0; y < aQuadsY; ++y)
			for (int x = 0; x < aQuadsX; ++x)
				m.polygons.push_back({ y * row + x, (y + 1) * row + x, (y + 1) * row + x + 1, y * row + x + 1 });
		m.normals = { normals };
		m.uvs = { uvs };
		w.AddMesh(node, m);
		w.Connect(w.AddMaterial("Ground"), node);
		return w.Binary({ 7400, aCompressed });
	}

	// A smooth hill of n x n quads; normals from the surface. Per control
	// point: normals and UVs by control point. Per corner: normals repeated
	// per corner, UVs indexed per corner.
	std::string SmoothGridFile(int aN, bool aNormalsPerCorner)
	{
		auto height = [](double x, double z) { return 8.0 * std::sin(x * 0.05) * std::cos(z * 0.04); };
		SceneWriter w;
		const int64_t node = w.AddNode("Hill", "Mesh");
		MeshSpec m;
		std::vector<std::array<double, 3>> pointNormals;
		Layer uvs{ aNormalsPerCorner ? "ByPolygonVertex" : "ByControlPoint", aNormalsPerCorner ? "IndexToDirect" : "Direct", {}, {} };
		for (int z = 0; z <= aN; ++z)
			for (int x = 0; x <= aN; ++x)
			{
				m.points.push_back({ double(x), height(x, z), double(z) });
				const double dx = 8.0 * 0.05 * std::cos(x * 0.05) * std::cos(z * 0.04);
				const double dz = -8.0 * 0.04 * std::sin(x * 0.05) * std::sin(z * 0.04);
				const double length = std::sqrt(dx * dx + 1 + dz * dz);
				pointNormals.push_back({ -dx / length, 1 / length, -dz / length });
				uvs.direct.insert(uvs.direct.end(), { double(x) / aN, double(z) / aN });
			}
		Layer normals{ aNormalsPerCorner ? "ByPolygonVertex" : "ByControlPoint", "Direct", {}, {} };
		if (!aNormalsPerCorner)
			for (const auto& n : pointNormals)
				normals.direct.insert(normals.direct.end(), n.begin(), n.end());
		const int row = aN + 1;
		for (int z = 0; z < aN; ++z)
			for (int x = 0; x < aN; ++x)
			{
				const std::vector<int> quad = { z * row + x, (z + 1) * row + x, (z + 1) * row + x + 1, z * row + x + 1 };
				m.polygons.push_back(quad);
				if (!aNormalsPerCorner)
					continue;
				uvs.index.insert(uvs.index.end(), quad.begin(), quad.end());
				for (int corner : quad)
						normals.direct.insert(normals.direct.end(), pointNormals[static_cast<size_t>(corner)].begin(), pointNormals[static_cast<size_t>(corner)].end());
			}
		m.normals = { normals };
		m.uvs = { uvs };
		w.AddMesh(node, m);
		w.Connect(w.AddMaterial("Ground"), node);
		return w.Binary({ 7400, false });
	}

	// A mesh as Blender 3.4 writes one (compressed arrays, 100 cm units,
	// normals per corner, the UV set indexed per corner with one entry per
	// distinct UV, a material element mapped AllSame): a smooth torus of
	// 224 x 224 quads (100,352 triangles) with a UV seam where it closes.
	std::string BlenderShapedFile(bool aCompressed)
	{
		constexpr int n = 224;
		constexpr double pi = 3.14159265358979323846;
		SceneWriter w;
		w.unitScale = 100.0;
		const int64_t node = w.AddNode("SM_Big", "Mesh");
		MeshSpec m;
		std::vector<std::array<double, 3>> pointNormals;
		for (int j = 0; j < n; ++j)
			for (int i = 0; i < n; ++i)
			{
				const double u = 2 * pi * i / n, v = 2 * pi * j / n;
				const std::array<double, 3> normal{ std::cos(u) * std::cos(v), std::sin(v), std::sin(u) * std::cos(v) };
				m.points.push_back({ 2.0 * std::cos(u) + 0.5 * normal[0], 0.5 * normal[1], 2.0 * std::sin(u) + 0.5 * normal[2] });
				pointNormals.push_back(normal);
			}
		Layer normals{ "ByPolygonVertex", "Direct", {}, {} };
		Layer uvs{ "ByPolygonVertex", "IndexToDirect", {}, {} };
		// UVs on an (n + 1) x (n + 1) lattice: the seam's corners take the last column and row.
		for (int j = 0; j <= n; ++j)
			for (int i = 0; i <= n; ++i)
				uvs.direct.insert(uvs.direct.end(), { double(i) / n, double(j) / n });
		for (int j = 0; j < n; ++j)
			for (int i = 0; i < n; ++i)
			{
				const int corners[4][2] = { { i, j }, { i + 1, j }, { i + 1, j + 1 }, { i, j + 1 } };
				std::vector<int> quad;
				for (const auto& c : corners)
				{
					const int point = (c[1] % n) * n + (c[0] % n);
					quad.push_back(point);
					uvs.index.push_back(c[1] * (n + 1) + c[0]);
					normals.direct.insert(normals.direct.end(), pointNormals[static_cast<size_t>(point)].begin(), pointNormals[static_cast<size_t>(point)].end());
				}
				m.polygons.push_back(quad);
			}
		m.normals = { normals };
		m.uvs = { uvs };
		m.hasMaterialLayer = true;
		m.materialMapping = "AllSame";
		m.materialIndices = { 0 };
		w.AddMesh(node, m);
		w.Connect(w.AddMaterial("M_Big"), node);
		return w.Binary({ 7400, aCompressed });
	}

	struct MeshFile
	{
		// aContentBytes: the file's size with plain arrays (0: it has them).
		MeshFile(std::string aBytes, const char* aTag, size_t aContentBytes = 0) : bytes(std::move(aBytes)), contentBytes(aContentBytes == 0 ? bytes.size() : aContentBytes)
		{
			path = std::filesystem::temp_directory_path() / ("korvel_fbx_bench_" + std::to_string(::getpid()) + "_" + aTag + ".fbx");
			std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
			FbxLoader::Get();
		}
		~MeshFile() { std::filesystem::remove(path); }

		std::string bytes;
		size_t contentBytes;
		std::filesystem::path path;
	};

	MeshFile& FlatGrid()
	{
		static MeshFile file(FlatGridFile(250, 200, true), "flat", FlatGridFile(250, 200, false).size());
		return file;
	}

	MeshFile& SmoothGrid(bool aNormalsPerCorner)
	{
		static MeshFile byPoint(SmoothGridFile(224, false), "smooth");
		static MeshFile byCorner(SmoothGridFile(224, true), "smooth_corners");
		return aNormalsPerCorner ? byCorner : byPoint;
	}

	MeshFile& BlenderShaped()
	{
		static MeshFile file(BlenderShapedFile(true), "blender", BlenderShapedFile(false).size());
		return file;
	}

	size_t ResultBytes(const FbxMeshData& aData)
	{
		size_t bytes = 0;
		for (const FbxSubMesh& s : aData.subMeshes)
			bytes += s.vertices.CapacityBytes() + s.indices.capacity() * sizeof(uint32_t);
		return bytes;
	}

	// The whole mesh import: read, triangulate, tangents, extraction, welding.
	void ImportMesh(benchmark::State& aState, MeshFile& aFile, size_t aTriangles)
	{
		int64_t peak = 0;
		size_t vertices = 0, result = 0;
		for (auto _ : aState)
		{
			const int64_t before = theHeapInUse.load();
			theHeapPeak.store(before);
			FbxMeshData data;
			const FbxImportResult imported = FbxLoader::ImportMesh(aFile.path, data, false, true);
			if (imported.code >= 2 || data.subMeshes.empty() || data.subMeshes[0].indices.size() != aTriangles * 3)
				aState.SkipWithError("import failed");
			peak = std::max(peak, theHeapPeak.load() - before);
			vertices = data.subMeshes.empty() ? 0 : data.subMeshes[0].vertices.size();
			result = ResultBytes(data);
			benchmark::DoNotOptimize(data);
		}
		const double fileBytes = static_cast<double>(aFile.bytes.size());
		aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(aFile.bytes.size()));
		aState.counters["file_MB"] = fileBytes / 1e6;
		aState.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
		aState.counters["peak_per_file"] = static_cast<double>(peak) / fileBytes;
		aState.counters["peak_per_content"] = static_cast<double>(peak) / static_cast<double>(aFile.contentBytes);
		aState.counters["result_MB"] = static_cast<double>(result) / 1e6;
		aState.counters["vertices"] = static_cast<double>(vertices);
	}
}

static void BM_ImportMesh100kTriangles(benchmark::State& aState) { ImportMesh(aState, FlatGrid(), 100000); }
BENCHMARK(BM_ImportMesh100kTriangles)->Unit(benchmark::kMillisecond);

static void BM_ImportSmoothGrid100k(benchmark::State& aState) { ImportMesh(aState, SmoothGrid(false), 100352); }
BENCHMARK(BM_ImportSmoothGrid100k)->Unit(benchmark::kMillisecond);

static void BM_ImportSmoothGrid100kCornerNormals(benchmark::State& aState) { ImportMesh(aState, SmoothGrid(true), 100352); }
BENCHMARK(BM_ImportSmoothGrid100kCornerNormals)->Unit(benchmark::kMillisecond);

static void BM_ImportBlenderShaped100k(benchmark::State& aState) { ImportMesh(aState, BlenderShaped(), 100352); }
BENCHMARK(BM_ImportBlenderShaped100k)->Unit(benchmark::kMillisecond);

// Only the reader: decompressing and building the scene graph.
static void BM_ReadScene100kTriangles(benchmark::State& aState)
{
	MeshFile& grid = FlatGrid();
	for (auto _ : aState)
	{
		Fbx::LoadResult loaded = Fbx::LoadScene(grid.bytes);
		if (!loaded.scene)
			aState.SkipWithError("read failed");
		benchmark::DoNotOptimize(loaded);
	}
	aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(grid.bytes.size()));
}
BENCHMARK(BM_ReadScene100kTriangles)->Unit(benchmark::kMillisecond);
