// The libFuzzer entry points of a program built from one target file.
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, std::size_t aSize)
{
	const std::vector<KorvelFuzz::Target>& targets = KorvelFuzz::GetTargets();
	if (targets.size() != 1)
	{
		std::fprintf(stderr, "a fuzz program holds exactly one target, this one %zu\n", targets.size());
		std::abort();
	}
	KorvelFuzz::RunInput(targets.front(), std::string_view(reinterpret_cast<const char*>(aData), aSize));
	return 0;
}
