#include "Korvel/rendering/ShadowSignature.h"

#include <cstring>

namespace Korvel
{
	void ShadowSignature::Add(const void* aData, size_t aSize)
	{
		// Eight bytes a step: the transforms and bone palettes run to
		// kilobytes per map and frame.
		const auto* bytes = static_cast<const unsigned char*>(aData);
		size_t i = 0;
		for (; i + 8 <= aSize; i += 8)
		{
			uint64_t word;
			std::memcpy(&word, bytes + i, 8);
			myHash = (myHash ^ word) * 1099511628211ull;
			myHash ^= myHash >> 29;
		}
		for (; i < aSize; ++i)
			myHash = (myHash ^ bytes[i]) * 1099511628211ull;
	}
}
