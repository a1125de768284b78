#pragma once
// Number helpers of the node library: 32-bit int arithmetic that wraps
// (two's complement) without overflowing in C++, and float-to-int
// conversions that give a defined int for every input.
#include <cmath>
#include <cstdint>
#include <limits>

namespace NodeMath
{
	inline int WrapAdd(int aA, int aB) { return static_cast<int>(static_cast<std::uint32_t>(aA) + static_cast<std::uint32_t>(aB)); }
	inline int WrapSubtract(int aA, int aB) { return static_cast<int>(static_cast<std::uint32_t>(aA) - static_cast<std::uint32_t>(aB)); }
	inline int WrapMultiply(int aA, int aB) { return static_cast<int>(static_cast<std::uint32_t>(aA) * static_cast<std::uint32_t>(aB)); }
	inline int WrapNegate(int aA) { return static_cast<int>(0u - static_cast<std::uint32_t>(aA)); }

	// Truncates toward zero; NaN gives 0 and values beyond the int range give
	// the nearest end of the range.
	template <class Float>
	int TruncateToInt(Float aValue)
	{
		if (std::isnan(aValue))
			return 0;
		if (aValue >= static_cast<Float>(2147483648.0))
			return std::numeric_limits<int>::max();
		if (aValue <= static_cast<Float>(-2147483649.0))
			return std::numeric_limits<int>::min();
		return static_cast<int>(aValue);
	}
}
