#include "BenchLevelFile.h"
#include "../../Tests/Support/ReadingComponent.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
	void InstantiateLevel(benchmark::State& aState)
	{
		const int count = static_cast<int>(aState.range(0));
		const std::filesystem::path root = std::filesystem::temp_directory_path() / "korvel-level-bench";
		Korvel::SetAssetRoot(root.string());
		const std::filesystem::path path = KorvelBench::WriteLevel(root / "Levels", count);
		Korvel::AssetManager::Get()->RegisterCustomComponent<KorvelTest::ReadingComponent>("BP_Reading_C");

		auto level = std::make_shared<Korvel::LevelAsset>();
		level->SetName("Bench_Level");
		if (!level->Load(path))
		{
			aState.SkipWithError("level did not load");
			return;
		}
		Korvel::ActorRegistry registry;
		Korvel::SetActorRegistry(&registry);
		for (auto _ : aState)
		{
			auto scene = std::make_unique<Korvel::Scene>();
			level->Instantiate(*scene);
			benchmark::DoNotOptimize(scene->GetActors().data());
			aState.PauseTiming();
			scene->Clear();
			scene.reset();
			aState.ResumeTiming();
		}
		aState.SetItemsProcessed(aState.iterations() * count);
		Korvel::SetActorRegistry(nullptr);
		Korvel::AssetManager::Destroy();
		std::filesystem::remove_all(root);
	}
	BENCHMARK(InstantiateLevel)->Arg(10000)->Unit(benchmark::kMillisecond);

	void LoadLevelFile(benchmark::State& aState)
	{
		const std::filesystem::path root = std::filesystem::temp_directory_path() / "korvel-level-bench-load";
		const std::filesystem::path path = KorvelBench::WriteLevel(root, static_cast<int>(aState.range(0)));
		auto level = std::make_shared<Korvel::LevelAsset>();
		level->SetName("Bench_Level");
		for (auto _ : aState)
		{
			benchmark::DoNotOptimize(level->Load(path));
		}
		std::filesystem::remove_all(root);
	}
	BENCHMARK(LoadLevelFile)->Arg(10000)->Unit(benchmark::kMillisecond);

	// The peer of both: rapidjson parsing the same file's text, already in memory.
	void ParseLevelText(benchmark::State& aState)
	{
		const std::filesystem::path root = std::filesystem::temp_directory_path() / "korvel-level-bench-parse";
		const std::filesystem::path path = KorvelBench::WriteLevel(root, static_cast<int>(aState.range(0)));
		std::stringstream text;
		text << std::ifstream(path).rdbuf();
		const std::string json = text.str();
		for (auto _ : aState)
		{
			rapidjson::Document document;
			document.Parse(json.c_str(), json.size());
			benchmark::DoNotOptimize(document.HasParseError());
		}
		std::filesystem::remove_all(root);
	}
	BENCHMARK(ParseLevelText)->Arg(10000)->Unit(benchmark::kMillisecond);
}
