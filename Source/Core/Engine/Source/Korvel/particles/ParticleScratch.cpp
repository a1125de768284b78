#include <Korvel/particles/ParticleScratch.h>

namespace Korvel
{
	float* ParticleScratch::GetArrays(size_t aCount, size_t aLength)
	{
		const size_t needed = aCount * aLength;
		if (myFloats.size() < needed)
		{
			// The old arrays go first: their contents are not needed, and
			// holding old and new at once would cost twice the arrays.
			std::vector<float>().swap(myFloats);
			myFloats.resize(needed);
		}
		return myFloats.data();
	}
}
