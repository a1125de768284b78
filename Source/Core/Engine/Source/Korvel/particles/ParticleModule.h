#pragma once
#include <Korvel/particles/Particle.h>

#include <CommonUtilities/Matrix4x4.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Korvel
{
	class ParticleScratch;
	class Visitor;

	// One behaviour of an emitter's particles. Within one emitter step, for
	// the particles born in it (already reset to their allocation values),
	// each module in list order runs InitParticles and then Spawn; then, every
	// step, each module in list order runs UpdateOverLife, Update (through
	// UpdateWithScratch) and UpdateRenderData over all live particles (the
	// newborn included). The emitter integrates and removes the dead
	// afterwards. Modules touch only the records in the range they are given
	// and never resize the vector.
	//
	// Copies of an emitter share their module objects, so a module keeps no
	// per-particle state of its own: arrays it works in come from the
	// emitter's scratch.
	class ParticleModule
	{
	public:
		using Particles = std::vector<Particle>;
		using Matrix = CommonUtilities::Matrix4x4<float>;

		virtual ~ParticleModule() = default;

		// Restores the module's own defaults; the emitter never calls it.
		virtual void Reset() {}
		// aSpawnTransform is the emitter's world matrix in world simulation
		// space and the identity in local space; only its rotation and scale
		// rows orient what a module adds (the emitter adds its position).
		virtual void Spawn(Particles& aParticles, size_t aFirst, size_t aCount, const Matrix& aSpawnTransform)
		{
			(void)aParticles, (void)aFirst, (void)aCount, (void)aSpawnTransform;
		}
		virtual void InitParticles(Particles& aParticles, size_t aFirst, size_t aCount) { (void)aParticles, (void)aFirst, (void)aCount; }
		// aSheetTiles: the emitter's two tile counts (X, Y), 1 by 1 at the
		// start of every step.
		virtual void UpdateRenderData(Particles& aParticles, size_t aLiveCount, uint32_t* aSheetTiles, float aDeltaTime)
		{
			(void)aParticles, (void)aLiveCount, (void)aSheetTiles, (void)aDeltaTime;
		}
		virtual void Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
		{
			(void)aParticles, (void)aLiveCount, (void)aWorldMatrix, (void)aDeltaTime;
		}
		// The emitter's call of Update, with the working arrays it lends each
		// of its modules in turn. A module that needs per-particle arrays
		// takes them from aScratch; the default runs Update.
		virtual void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch)
		{
			(void)aScratch;
			Update(aParticles, aLiveCount, aWorldMatrix, aDeltaTime);
		}
		virtual void UpdateOverLife(Particles& aParticles, size_t aLiveCount, float aDeltaTime) { (void)aParticles, (void)aLiveCount, (void)aDeltaTime; }
		// Tidies the parameters; the emitter never calls it.
		virtual void Refresh() {}
		// Reads (or writes) the parameters under their file keys.
		virtual void Visit(Visitor& aVisitor) = 0;
		// The display name the module is registered and written under.
		virtual const char* GetName() const = 0;
	};
}
