// Loading a level file against a plain rapidjson parse of the same file in
// the same program: the load reads and parses the file and checks its
// "Actors"; the baseline reads the file whole and parses it with
// rapidjson's default settings, as a program using rapidjson directly would.
#include "BenchLevelFile.h"

#include <Korvel/level/LevelAsset.h>

#include <rapidjson/document.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
	class LevelFile : public benchmark::Fixture
	{
	public:
		void SetUp(const benchmark::State& aState) override
		{
			myFolder = std::filesystem::temp_directory_path() / ("korvel-level-file-bench-" + std::to_string(aState.range(0)));
			myPath = KorvelBench::WriteLevel(myFolder, static_cast<int>(aState.range(0)));
		}

		void TearDown(const benchmark::State&) override { std::filesystem::remove_all(myFolder); }

	protected:
		std::filesystem::path myFolder;
		std::filesystem::path myPath;
	};

	BENCHMARK_DEFINE_F(LevelFile, EngineLoad)(benchmark::State& aState)
	{
		auto level = std::make_shared<Korvel::LevelAsset>();
		level->SetName("Bench_Level");
		for (auto _ : aState)
		{
			if (!level->Load(myPath))
			{
				aState.SkipWithError("level did not load");
				return;
			}
		}
		aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(std::filesystem::file_size(myPath)));
	}

	BENCHMARK_DEFINE_F(LevelFile, RapidjsonParse)(benchmark::State& aState)
	{
		for (auto _ : aState)
		{
			std::FILE* file = std::fopen(myPath.c_str(), "rb");
			std::fseek(file, 0, SEEK_END);
			std::string text(static_cast<size_t>(std::ftell(file)), '\0');
			std::fseek(file, 0, SEEK_SET);
			const size_t read = std::fread(text.data(), 1, text.size(), file);
			std::fclose(file);
			rapidjson::Document document;
			document.Parse(text.data(), read);
			if (document.HasParseError() || !document.HasMember("Actors"))
			{
				aState.SkipWithError("file did not parse");
				return;
			}
			benchmark::DoNotOptimize(document);
		}
		aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(std::filesystem::file_size(myPath)));
	}

	BENCHMARK_REGISTER_F(LevelFile, EngineLoad)->Arg(10000)->Unit(benchmark::kMillisecond);
	BENCHMARK_REGISTER_F(LevelFile, RapidjsonParse)->Arg(10000)->Unit(benchmark::kMillisecond);
}
