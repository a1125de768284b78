// Import of a 100,000-triangle binary FBX mesh (a grid with normals, one UV
// set and a material), reported as time per import and file MB/s.
#include <Korvel/assets/FbxLoader.h>

#include <Platform/Fbx/Scene.h>

#include "FbxWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Korvel;
using namespace Korvel::FbxTest;

namespace
{
	// A grid of quads: 50,000 quads become 100,000 triangles.
	std::string GridFile(int aQuadsX, int aQuadsY)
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
		return w.Binary({ 7400, true });
	}

	struct GridFixture
	{
		GridFixture()
		{
			bytes = GridFile(250, 200);
			path = std::filesystem::temp_directory_path() / ("korvel_fbx_bench_" + std::to_string(::getpid()) + ".fbx");
			std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
			FbxLoader::Get();
		}
		~GridFixture() { std::filesystem::remove(path); }

		std::string bytes;
		std::filesystem::path path;
	};

	GridFixture& Grid()
	{
		static GridFixture fixture;
		return fixture;
	}
}

// The whole mesh import: read, triangulate, tangents, extraction, welding.
static void BM_ImportMesh100kTriangles(benchmark::State& aState)
{
	GridFixture& grid = Grid();
	for (auto _ : aState)
	{
		FbxMeshData data;
		const FbxImportResult result = FbxLoader::ImportMesh(grid.path, data, false, true);
		if (result.code >= 2 || data.subMeshes.empty() || data.subMeshes[0].indices.size() != 300000)
			aState.SkipWithError("import failed");
		benchmark::DoNotOptimize(data);
	}
	aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(grid.bytes.size()));
	aState.counters["file_MB"] = static_cast<double>(grid.bytes.size()) / 1e6;
}
BENCHMARK(BM_ImportMesh100kTriangles)->Unit(benchmark::kMillisecond);

// Only the reader: decompressing and building the scene graph.
static void BM_ReadScene100kTriangles(benchmark::State& aState)
{
	GridFixture& grid = Grid();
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
