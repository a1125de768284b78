// Every fuzz target as an ordinary test: each input of its corpus and of its
// regression folder runs once under the sanitizers and the heap allowance.
// A crash, a sanitizer report or an allowance breach fails the test.
#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	const std::filesystem::path theFuzzFolder = KORVEL_SOURCE_DIR "/Tests/Fuzz";

	std::vector<std::filesystem::path> Inputs(const std::filesystem::path& aFolder)
	{
		std::vector<std::filesystem::path> files;
		std::error_code error;
		for (const auto& entry : std::filesystem::directory_iterator(aFolder, error))
		{
			if (entry.is_regular_file() && entry.path().filename() != "README.md")
			{
				files.push_back(entry.path());
			}
		}
		std::sort(files.begin(), files.end());
		return files;
	}

	std::vector<std::string> TargetNames()
	{
		std::vector<std::string> names;
		for (const KorvelFuzz::Target& target : KorvelFuzz::GetTargets())
		{
			names.emplace_back(target.name);
		}
		return names;
	}

	class FuzzReplay : public testing::TestWithParam<std::string>
	{
	};

	TEST_P(FuzzReplay, CorpusAndRegressionInputs)
	{
		const KorvelFuzz::Target* target = KorvelFuzz::FindTarget(GetParam());
		ASSERT_NE(target, nullptr);
		const std::vector<std::filesystem::path> corpus = Inputs(theFuzzFolder / "Corpus" / GetParam());
		const std::vector<std::filesystem::path> regressions = Inputs(theFuzzFolder / "Regressions" / GetParam());
		EXPECT_FALSE(corpus.empty()) << "no corpus for " << GetParam();
		for (const auto* list : { &corpus, &regressions })
		{
			for (const std::filesystem::path& path : *list)
			{
				std::ifstream file(path, std::ios::binary);
				const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
				KorvelFuzz::RunInput(*target, bytes, path.filename().string());
			}
		}
	}

	INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(TargetNames()),
		[](const testing::TestParamInfo<std::string>& aInfo) { return aInfo.param; });
}
