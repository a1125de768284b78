#pragma once
#include <cstddef>
#include <vector>

namespace Korvel
{
	// Working arrays an emitter lends its modules while they update. Modules
	// run one after another, so one module's arrays are the next one's: an
	// emitter holds one set however many modules it runs, and its copies
	// (updated apart, perhaps elsewhere) never share one. The arrays are as
	// long as the emitter's pool, within whose allowance they stay, and only
	// grow. A copy starts without arrays: working space carries nothing over.
	class ParticleScratch
	{
	public:
		ParticleScratch() = default;
		ParticleScratch(const ParticleScratch&) {}
		ParticleScratch& operator=(const ParticleScratch&) { return *this; }
		ParticleScratch(ParticleScratch&&) noexcept = default;
		ParticleScratch& operator=(ParticleScratch&&) noexcept = default;

		// aCount arrays of aLength floats one after another (array i starts
		// at i x aLength), holding whatever was written last; valid until the
		// next call.
		float* GetArrays(size_t aCount, size_t aLength);
		size_t GetHeldBytes() const { return myFloats.size() * sizeof(float); }

	private:
		std::vector<float> myFloats;
	};
}
