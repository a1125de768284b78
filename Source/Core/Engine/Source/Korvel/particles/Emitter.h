#pragma once
#include <Korvel/particles/Particle.h>
#include <Korvel/particles/ParticleModule.h>
#include <Korvel/particles/ParticleScratch.h>
#include <Korvel/particles/ParticleVertex.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel
{
	class MaterialAsset;
	class MaterialInstanceAsset;
	class TextureAsset;

	// One stream of particles in a particle system: decides each step how many
	// are born (rate, timed bursts, distance travelled), keeps them in a pool
	// that is reused and only grows, runs its modules over them, integrates
	// and removes the dead, and turns the survivors into vertices. Copies
	// share the module objects and the material instance.
	class Emitter
	{
	public:
		using Vector3f = CommonUtilities::Vector3<float>;
		using Matrix4x4f = CommonUtilities::Matrix4x4<float>;

		// Most live particles one emitter keeps: births beyond it are dropped,
		// so a file asking for absurd rates or bursts cannot exhaust memory.
		static constexpr size_t MaxLiveParticles = size_t(1) << 18;
		// Most vertices the vertex builds leave in the array they append to
		// (a system's, shared by its emitters): trails past it are not drawn.
		// At the particle bound billboards take one vertex each.
		static constexpr size_t MaxVertices = size_t(1) << 18;

		// Makes the material instance "MI_ParticleSprites" of the material
		// "M_DefaultParticle" when that material exists.
		Emitter();
		Emitter(const Emitter&) = default;
		Emitter& operator=(const Emitter&) = default;
		~Emitter();

		// One simulation step; the particle system writes WorldMatrix first.
		void Update(float aDeltaTime);
		// Births from rate and bursts for a step of aDeltaTime, advancing the
		// clock, the rate accumulator and the bursts (a looping emitter starts
		// its next cycle here).
		size_t GetSpawnCount(float aDeltaTime);

		// LocalRotation (degrees: about Z, then Y, then X) and LocalPosition.
		Matrix4x4f GetLocalMatrix() const;
		std::array<uint32_t, 2> GetSheetTiles() const { return { SheetTiles[0], SheetTiles[1] }; }

		// Clock, accumulators, live particles, vertex count and bursts back to
		// the start of a cycle.
		void Rewind();
		// Not looping, past its duration and without live particles.
		bool IsFinished() const;

		// The file's "RenderMode", "BlendMode", "Material" and "Texture". Without
		// a material instance only the emitter's own fields change.
		void SetRenderMode(uint8_t aMode);
		void SetBlendMode(uint8_t aMode);
		void SetMaterialParent(const std::shared_ptr<MaterialAsset>& aParent);
		void SetTexture(const std::shared_ptr<TextureAsset>& aTexture);

		// Append this emitter's vertices (while aVertices holds fewer than
		// MaxVertices; a trail goes whole or not at all) and set VertexCount
		// to how many.
		void BuildBillboardVertices(std::vector<ParticleVertex>& aVertices);
		void BuildTrailVertices(std::vector<ParticleVertex>& aVertices);

		std::string Name;
		// The pool; the first LiveCount records are the live particles.
		std::vector<Particle> Particles;
		std::vector<std::shared_ptr<ParticleModule>> Modules;
		size_t LiveCount = 0;
		uint32_t VertexCount = 0;
		// Local matrix x the particle system's matrix.
		Matrix4x4f WorldMatrix;
		Vector3f LocalPosition;
		Vector3f LocalRotation;
		std::shared_ptr<MaterialInstanceAsset> Material;
		float SpawnAccumulator = 0.0f;
		float SpawnRate = 10.0f;
		bool Loop = true;
		float Duration = 5.0f;
		float PlayTime = 0.0f;
		std::vector<Burst> Bursts;
		// Most live particles this emitter may hold in its next step, and
		// the size its pool may grow to (at most MaxLiveParticles): its
		// particle system lowers it so that all its emitters together stay
		// within the system's bounds.
		size_t ParticleLimit = MaxLiveParticles;
		// Keeps the pool in birth order when the dead are removed.
		bool IsRibbon = false;
		Korvel::SimulationSpace SimulationSpace = Korvel::SimulationSpace::World;
		// Particles per 100 units travelled.
		float RateOverDistance = 0.0f;
		float DistanceAccumulator = 0.0f;
		Vector3f PreviousPosition;
		bool FirstStep = true;
		float InheritVelocityScale = 0.0f;
		Vector3f Velocity;
		uint32_t SheetTiles[2] = { 1, 1 };
		EmitterBlendMode BlendMode = EmitterBlendMode::Alpha;
		EmitterRenderMode RenderMode = EmitterRenderMode::Billboard;
		bool UseSoftParticles = true;
		bool UseChannelMask = false;
		bool Emitting = true;
		float SoftParticlesSoftness = 250.0f;
		bool UsePosterization = false;
		int32_t PosterizationSteps = 4;
		float PosterizationFade = 0.5f;

	private:
		// Resets aCount new records at the end of the live range (growing the
		// pool when needed) and returns the first one's index.
		size_t AllocateParticles(size_t aCount);
		// Moves and ages every live particle and notes the dead, in index order.
		void IntegrateParticles(float aDeltaTime);
		// Removes the particles IntegrateParticles found dead.
		void RemoveDeadParticles();
		// Rebuilds the material instance's pipeline after a change of its PSO.
		void RebuildMaterialPipeline();
		bool IsLocal() const { return SimulationSpace == Korvel::SimulationSpace::Local; }

		// Indices of the particles that died in the last step; kept between
		// steps so that a steady emitter does not allocate.
		std::vector<size_t> myDeadIndices;
		// The working arrays its modules share during their updates (a copy
		// has its own).
		ParticleScratch myScratch;
	};
}
