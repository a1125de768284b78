#pragma once
// A signature of what a shadow map is drawn from, so that a map whose light
// and casters did not move keeps its contents.
#include <cstddef>
#include <cstdint>

namespace Korvel
{
	// A 64-bit FNV-style hash; 0 is never produced, so a signature of 0 means
	// "not drawn yet".
	class ShadowSignature
	{
	public:
		void Add(const void* aData, size_t aSize);
		template <typename T>
		void Add(const T& aValue)
		{
			Add(&aValue, sizeof(aValue));
		}
		uint64_t Get() const { return myHash == 0 ? 1 : myHash; }

	private:
		uint64_t myHash = 14695981039346656037ull;
	};
}
