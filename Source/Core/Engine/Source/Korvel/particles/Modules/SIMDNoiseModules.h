#pragma once
// Ten modules that sample noise for all live particles of an emitter at
// once: positions are gathered into float arrays (x Frequency, minus a
// scroll that moves the field over time), each noise channel is one call
// of the noise graph over the whole array, and a per-particle step applies
// the samples. Each module builds its graph on first use (Reset); the
// graph and the scroll live in the module and are shared by every emitter
// copy holding it. The arrays are the emitter's scratch, which all its
// modules use in turn.
#include <Korvel/particles/ParticleModule.h>
#include <Korvel/particles/ParticleScratch.h>

#include <Platform/Noise/Noise.h>

#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <optional>
#include <vector>

namespace Korvel
{
	// The gathered positions of the live particles and aArrays further
	// arrays (sample channels or working space), laid out in a scratch for
	// one update.
	class NoiseBatch
	{
	public:
		// Takes the arrays from aScratch, each as long as the pool, and fills
		// the positions of the first aCount particles from theirs (as stored).
		NoiseBatch(ParticleScratch& aScratch, const std::vector<Particle>& aParticles, size_t aCount, size_t aArrays, float aFrequency,
			const CommonUtilities::Vector3<float>& aScroll);
		// The generator over the gathered positions into array aArray.
		void Sample(const Noise::Generator& aGenerator, size_t aArray, float aXOffset, int aSeed);

		float* Array(size_t aArray) { return myFloats + (3 + aArray) * myStride; }
		const float* X() const { return myFloats; }
		const float* Y() const { return myFloats + myStride; }
		const float* Z() const { return myFloats + 2 * myStride; }
		size_t GetCount() const { return myCount; }

	private:
		float* myFloats;
		size_t myStride;
		size_t myCount;
	};

	// What every noise module keeps besides its parameters.
	class SIMDNoiseModule : public ParticleModule
	{
	public:
		// Outside an emitter: the update with working arrays of its own,
		// freed when it returns.
		void Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime) final;
		// Each noise module updates in the arrays it is lent. It has no
		// default: the module's default runs Update, which runs this.
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override = 0;

		bool HasNoiseGraph() const { return myRoot != nullptr; }
		const CommonUtilities::Vector3<float>& GetScroll() const { return myScroll; }

	protected:
		// The common start of an update: nothing without particles (unless
		// aEvenWhenEmpty), the graph built on first use, the scroll advanced
		// and the positions gathered with aArrays further arrays. No batch
		// when the update stops here.
		std::optional<NoiseBatch> BeginUpdate(const Particles& aParticles, size_t aLiveCount, float aDeltaTime, float aFrequency,
			const CommonUtilities::Vector3<float>& aScrollSpeed, ParticleScratch& aScratch, size_t aArrays, bool aEvenWhenEmpty = false);

		CommonUtilities::Vector3<float> myScroll;
		Noise::SmartNode<Noise::Generator> myRoot;
	};

	// Blends velocities towards Strength x three independent fractal fields
	// (not a true curl).
	struct SIMDCurlNoiseModule : public SIMDNoiseModule
	{
		float Strength = 200.0f;
		float Frequency = 0.005f;
		float BlendSpeed = 5.0f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, 10.0f, 0.0f };
		int32_t Octaves = 3;

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Fast Curl Noise"; }
	};

	// Blends velocities towards the curl of three fractal potentials, by
	// central differences (twelve calls per update).
	struct SIMDTrueCurlNoiseModule : public SIMDNoiseModule
	{
		float Strength = 50.0f;
		float Frequency = 0.005f;
		float BlendSpeed = 5.0f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, 10.0f, 0.0f };
		int32_t Octaves = 3;

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD True Curl Noise"; }
	};

	// Replaces velocities by Strength x one cell pattern read with three seeds.
	struct SIMDCellularGlitchModule : public SIMDNoiseModule
	{
		float Strength = 300.0f;
		float Frequency = 0.02f;
		CommonUtilities::Vector3<float> ScrollSpeed;

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Cellular Glitch"; }
	};

	// Kills particles once their life fraction passes a noise threshold and
	// fades them towards it.
	struct SIMDSpatialErosionModule : public SIMDNoiseModule
	{
		float Frequency = 0.01f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, 15.0f, 0.0f };
		float ErosionSharpness = 3.0f;

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Spatial Erosion"; }
	};

	// A wind along WindDirection whose strength varies with the noise.
	struct SIMDDirectionalGustModule : public SIMDNoiseModule
	{
		CommonUtilities::Vector3<float> WindDirection{ 0.0f, 1.0f, 0.0f };
		float BaseStrength = 50.0f;
		float NoiseVariation = 150.0f;
		float Frequency = 0.01f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, 20.0f, 0.0f };

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Directional Gust"; }
	};

	// Blends velocities towards three domain-warped simplex fields.
	struct SIMDPlasmaFoldModule : public SIMDNoiseModule
	{
		float Strength = 250.0f;
		float Frequency = 0.005f;
		float WarpAmplitude = 50.0f;
		float BlendSpeed = 5.0f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, 5.0f, 0.0f };

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Plasma Fold"; }

	private:
		Noise::SmartNode<Noise::DomainWarpSimplex> myWarp;
	};

	// Drag between 0 and MaxDrag by the noise (not clamped).
	struct SIMDCosmicViscosityModule : public SIMDNoiseModule
	{
		float Frequency = 0.01f;
		float MaxDrag = 15.0f;
		CommonUtilities::Vector3<float> ScrollSpeed;

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Cosmic Viscosity"; }
	};

	// Colours particles between ColorA and ColorB by the noise.
	struct SIMDIridescentColorModule : public SIMDNoiseModule
	{
		CommonUtilities::Vector4<float> ColorA{ 0.0f, 1.0f, 1.0f, 1.0f };
		CommonUtilities::Vector4<float> ColorB{ 1.0f, 0.0f, 1.0f, 1.0f };
		float Frequency = 0.005f;
		float ColorSharpness = 1.0f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, 5.0f, 0.0f };

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Iridescent Color"; }
	};

	// Spins particles around the emitter's up axis at a noisy speed and pulls
	// them in.
	struct SIMDVortexFlowModule : public SIMDNoiseModule
	{
		float BaseSpinSpeed = 200.0f;
		float NoiseSpinVariance = 400.0f;
		float PullToCenter = 50.0f;
		float Frequency = 0.01f;
		CommonUtilities::Vector3<float> ScrollSpeed{ 0.0f, -10.0f, 0.0f };

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Vortex Flow"; }
	};

	// Blends velocities towards three ridged fields: sharp, crystal-like turns.
	struct SIMDCrystallineFractureModule : public SIMDNoiseModule
	{
		float Strength = 300.0f;
		float Frequency = 0.01f;
		float BlendSpeed = 15.0f;
		CommonUtilities::Vector3<float> ScrollSpeed;

		void Reset() override;
		void UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
			ParticleScratch& aScratch) override;
		void Visit(Visitor& aVisitor) override;
		const char* GetName() const override { return "SIMD Crystalline Fracture"; }
	};
}
