#pragma once
// A fuzz target: one file reader fed arbitrary bytes. Each target file
// registers itself with KORVEL_FUZZ_TARGET; the libFuzzer build makes one
// program per target (FuzzMain.cpp), the test build one program that replays
// every target's corpus and regression inputs (FuzzReplayTests.cpp).
//
// Every input runs under a heap allowance: holding more than
// bytesPerInputByte times the input's size plus baseBytes at once (beyond
// what was held before the input) is reported as a finding, with the stack
// of the allocation that crossed it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace KorvelFuzz
{
	struct TargetOptions
	{
		std::size_t bytesPerInputByte = 16;
		std::size_t baseBytes = 1 << 20;
		// Runs once before the first input (its allocations are not counted).
		void (*setup)() = nullptr;
	};

	using TargetFunction = void (*)(std::string_view aInput);

	struct Target
	{
		const char* name;
		TargetOptions options;
		TargetFunction run;
	};

	bool Register(const Target& aTarget);
	const std::vector<Target>& GetTargets();
	const Target* FindTarget(std::string_view aName);

	// Runs the target's setup the first time, then one input under the heap
	// allowance. aWhat names the input in a report (a file name, or empty).
	void RunInput(const Target& aTarget, std::string_view aInput, std::string_view aWhat = {});

	// A file of this process's scratch folder (on /dev/shm when there is
	// one), for readers that only take paths; removed when the process ends.
	std::filesystem::path ScratchPath(std::string_view aFileName);
	std::filesystem::path WriteScratch(std::string_view aFileName, std::string_view aBytes);
}

#define KORVEL_FUZZ_TARGET(Name, ...)                                                                                              \
	static void KorvelFuzzRun_##Name(std::string_view aInput);                                                                       \
	[[maybe_unused]] static const bool theKorvelFuzzTarget_##Name =                                                                  \
		::KorvelFuzz::Register({ #Name, ::KorvelFuzz::TargetOptions{ __VA_ARGS__ }, &KorvelFuzzRun_##Name });                          \
	static void KorvelFuzzRun_##Name(std::string_view aInput)
