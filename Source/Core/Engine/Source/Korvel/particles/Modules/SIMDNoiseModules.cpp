#include <Korvel/particles/Modules/SIMDNoiseModules.h>

#include <Korvel/particles/Visitor.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
	namespace
	{
		using Vector3f = CommonUtilities::Vector3<float>;
		using Vector4f = CommonUtilities::Vector4<float>;
		using Matrix44f = CommonUtilities::Matrix4x4<float>;

		// The three channels of the multi-channel modules: seed and x offset.
		struct ChannelSetting
		{
			int seed;
			float xOffset;
		};
		constexpr ChannelSetting TheSpreadChannels[3] = { { 1337, 0.0f }, { 2337, 1000.0f }, { 3337, 2000.0f } };

		Noise::SmartNode<Noise::Generator> MakeFractal(bool aRidged, int aOctaves)
		{
			Noise::SmartNode<Noise::Fractal> fractal;
			if (aRidged)
				fractal = Noise::New<Noise::FractalRidged>();
			else
				fractal = Noise::New<Noise::FractalFBm>();
			fractal->SetSource(Noise::New<Noise::Simplex>());
			fractal->SetOctaveCount(aOctaves);
			return fractal;
		}

		// Each velocity += (target - velocity) x min(1, dt x speed), the target
		// being the three arrays' vector shaped by aShape, turned into the world
		// and scaled by aStrength.
		template <typename Shape>
		void BlendVelocities(std::vector<Particle>& aParticles, size_t aLiveCount, const float* aX, const float* aY, const float* aZ,
			const Matrix44f& aWorldMatrix, float aStrength, float aDeltaTime, float aBlendSpeed, Shape aShape)
		{
			const float blend = std::min(1.0f, aDeltaTime * aBlendSpeed);
			Particle* particles = aParticles.data();
			for (size_t i = 0; i < aLiveCount; ++i)
			{
				const Vector3f target = CommonUtilities::TransformDirection(aShape(Vector3f{ aX[i], aY[i], aZ[i] }), aWorldMatrix) * aStrength;
				particles[i].Velocity += (target - particles[i].Velocity) * blend;
			}
		}

		// The true curl's arrays besides the positions: one shifted
		// coordinate, three samples, two finished curl components.
		constexpr size_t TrueCurlArrays = 6;

		constexpr auto TheUnshaped = [](const Vector3f& aVector) { return aVector; };

		// The three spread channels of the batch read from aRoot.
		void SampleSpreadChannels(NoiseBatch& aBatch, const Noise::Generator& aRoot)
		{
			for (size_t channel = 0; channel < 3; ++channel)
			{
				aBatch.Sample(aRoot, channel, TheSpreadChannels[channel].xOffset, TheSpreadChannels[channel].seed);
			}
		}

		void VisitCurlParameters(Visitor& aVisitor, float& aStrength, float& aFrequency, float& aBlendSpeed, Vector3f& aScrollSpeed, int32_t& aOctaves)
		{
			aVisitor.Visit("Strength", aStrength);
			aVisitor.Visit("Frequency", aFrequency);
			aVisitor.Visit("BlendSpeed", aBlendSpeed);
			aVisitor.Visit("ScrollSpeed", aScrollSpeed);
			aVisitor.Visit("Octaves", aOctaves);
		}
	}

	NoiseBatch::NoiseBatch(ParticleScratch& aScratch, const std::vector<Particle>& aParticles, size_t aCount, size_t aArrays, float aFrequency,
		const Vector3f& aScroll)
		// As long as the pool, not the live range: the arrays then grow only
		// when the pool does.
		: myFloats(aScratch.GetArrays(3 + aArrays, aParticles.size()))
		, myStride(aParticles.size())
		, myCount(aCount)
	{
		float* x = myFloats;
		float* y = myFloats + myStride;
		float* z = myFloats + 2 * myStride;
		const Particle* particles = aParticles.data();
		for (size_t i = 0; i < aCount; ++i)
		{
			x[i] = aFrequency * particles[i].Position.x - aScroll.x;
			y[i] = aFrequency * particles[i].Position.y - aScroll.y;
			z[i] = aFrequency * particles[i].Position.z - aScroll.z;
		}
	}

	void NoiseBatch::Sample(const Noise::Generator& aGenerator, size_t aArray, float aXOffset, int aSeed)
	{
		aGenerator.GenPositionArray3D(Array(aArray), static_cast<int>(myCount), X(), Y(), Z(), aXOffset, 0.0f, 0.0f, aSeed);
	}

	void SIMDNoiseModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		ParticleScratch scratch;
		UpdateWithScratch(aParticles, aLiveCount, aWorldMatrix, aDeltaTime, scratch);
	}

	std::optional<NoiseBatch> SIMDNoiseModule::BeginUpdate(const Particles& aParticles, size_t aLiveCount, float aDeltaTime, float aFrequency,
		const Vector3f& aScrollSpeed, ParticleScratch& aScratch, size_t aArrays, bool aEvenWhenEmpty)
	{
		if (aLiveCount == 0 && !aEvenWhenEmpty)
		{
			return std::nullopt;
		}
		if (!myRoot)
		{
			Reset();
		}
		myScroll += aScrollSpeed * aDeltaTime;
		return NoiseBatch(aScratch, aParticles, aLiveCount, aArrays, aFrequency, myScroll);
	}

	// SIMD Fast Curl Noise

	void SIMDCurlNoiseModule::Visit(Visitor& aVisitor)
	{
		VisitCurlParameters(aVisitor, Strength, Frequency, BlendSpeed, ScrollSpeed, Octaves);
	}

	void SIMDCurlNoiseModule::Reset()
	{
		myRoot = MakeFractal(false, Octaves);
	}

	void SIMDCurlNoiseModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 3);
		if (!batch)
		{
			return;
		}
		SampleSpreadChannels(*batch, *myRoot);
		BlendVelocities(aParticles, aLiveCount, batch->Array(0), batch->Array(1), batch->Array(2), aWorldMatrix, Strength,
			aDeltaTime, BlendSpeed, TheUnshaped);
	}

	// SIMD True Curl Noise

	void SIMDTrueCurlNoiseModule::Visit(Visitor& aVisitor)
	{
		VisitCurlParameters(aVisitor, Strength, Frequency, BlendSpeed, ScrollSpeed, Octaves);
	}

	void SIMDTrueCurlNoiseModule::Reset()
	{
		myRoot = MakeFractal(false, Octaves);
	}

	void SIMDTrueCurlNoiseModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch =
			BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, TrueCurlArrays);
		if (!batch)
		{
			return;
		}
		constexpr float h = 0.001f;
		constexpr float k = 499.99997f;
		const float* x = batch->X();
		const float* y = batch->Y();
		const float* z = batch->Z();
		float* shifted = batch->Array(0);
		float* t0 = batch->Array(1);
		float* t1 = batch->Array(2);
		float* t2 = batch->Array(3);
		const int count = static_cast<int>(aLiveCount);
		// Potential aPotential read with coordinate aAxis moved by +h into
		// aPlus and by -h into aMinus.
		auto sample = [&](int aPotential, int aAxis, float* aPlus, float* aMinus)
		{
			const ChannelSetting& setting = TheSpreadChannels[aPotential];
			const float* moved = aAxis == 0 ? x : (aAxis == 1 ? y : z);
			const float* xs = aAxis == 0 ? shifted : x;
			const float* ys = aAxis == 1 ? shifted : y;
			const float* zs = aAxis == 2 ? shifted : z;
			for (size_t i = 0; i < aLiveCount; ++i)
				shifted[i] = moved[i] + h;
			myRoot->GenPositionArray3D(aPlus, count, xs, ys, zs, setting.xOffset, 0.0f, 0.0f, setting.seed);
			for (size_t i = 0; i < aLiveCount; ++i)
				shifted[i] = moved[i] - h;
			myRoot->GenPositionArray3D(aMinus, count, xs, ys, zs, setting.xOffset, 0.0f, 0.0f, setting.seed);
		};
		// aOut = dPsiA/dA - dPsiB/dB by central differences; aOut may be t0.
		auto curl = [&](int aPotentialA, int aAxisA, int aPotentialB, int aAxisB, float* aOut)
		{
			sample(aPotentialA, aAxisA, t0, t1);
			for (size_t i = 0; i < aLiveCount; ++i)
				t0[i] = (t0[i] - t1[i]) * k;
			sample(aPotentialB, aAxisB, t1, t2);
			for (size_t i = 0; i < aLiveCount; ++i)
				aOut[i] = t0[i] - (t1[i] - t2[i]) * k;
		};
		float* curlX = batch->Array(4);
		float* curlY = batch->Array(5);
		float* curlZ = t0;
		// curl.x = dPsi3/dy - dPsi2/dz
		curl(2, 1, 1, 2, curlX);
		// curl.y = dPsi1/dz - dPsi3/dx
		curl(0, 2, 2, 0, curlY);
		// curl.z = dPsi2/dx - dPsi1/dy
		curl(1, 0, 0, 1, curlZ);

		BlendVelocities(aParticles, aLiveCount, curlX, curlY, curlZ, aWorldMatrix, Strength, aDeltaTime, BlendSpeed, TheUnshaped);
	}

	// SIMD Cellular Glitch

	void SIMDCellularGlitchModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("Strength", Strength);
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDCellularGlitchModule::Reset()
	{
		auto cellular = Noise::New<Noise::CellularValue>();
		cellular->SetJitterModifier(1.0f);
		myRoot = cellular;
	}

	void SIMDCellularGlitchModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 3, true);
		for (size_t channel = 0; channel < 3; ++channel)
		{
			batch->Sample(*myRoot, channel, 0.0f, TheSpreadChannels[channel].seed);
		}
		const float* s1 = batch->Array(0);
		const float* s2 = batch->Array(1);
		const float* s3 = batch->Array(2);
		Particle* particles = aParticles.data();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			particles[i].Velocity = CommonUtilities::TransformDirection(Vector3f{ s1[i], s2[i], s3[i] }, aWorldMatrix) * Strength;
		}
	}

	// SIMD Spatial Erosion

	void SIMDSpatialErosionModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
		aVisitor.Visit("ErosionSharpness", ErosionSharpness);
	}

	void SIMDSpatialErosionModule::Reset()
	{
		myRoot = MakeFractal(false, 2);
	}

	void SIMDSpatialErosionModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix&, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 1);
		if (!batch)
		{
			return;
		}
		batch->Sample(*myRoot, 0, 0.0f, 9999);
		const float* s = batch->Array(0);
		Particle* particles = aParticles.data();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			Particle& particle = particles[i];
			if (!(particle.Lifetime > 0.001f))
			{
				continue;
			}
			const float threshold = (s[i] + 1.0f) * 0.5f - particle.Age / particle.Lifetime;
			if (threshold < 0.0f)
			{
				particle.Alive = false;
				particle.Color.w = 0.0f;
			}
			else
			{
				particle.Color.w *= std::clamp(threshold * ErosionSharpness, 0.0f, 1.0f);
			}
		}
	}

	// SIMD Directional Gust

	void SIMDDirectionalGustModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("WindDirection", WindDirection);
		aVisitor.Visit("BaseStrength", BaseStrength);
		aVisitor.Visit("NoiseVariation", NoiseVariation);
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDDirectionalGustModule::Reset()
	{
		myRoot = MakeFractal(false, 2);
	}

	void SIMDDirectionalGustModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 1);
		if (!batch)
		{
			return;
		}
		batch->Sample(*myRoot, 0, 0.0f, 1337);
		const Vector3f direction = WindDirection.GetNormalized();
		// (d x F) x M3 = F x (d x M3): the direction turns once per call.
		const Vector3f turned = CommonUtilities::TransformDirection(direction, aWorldMatrix);
		const float* s = batch->Array(0);
		Particle* particles = aParticles.data();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			const float force = s[i] * NoiseVariation + BaseStrength;
			particles[i].Velocity += turned * (force * aDeltaTime);
		}
	}

	// SIMD Plasma Fold

	void SIMDPlasmaFoldModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("Strength", Strength);
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("WarpAmplitude", WarpAmplitude);
		aVisitor.Visit("BlendSpeed", BlendSpeed);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDPlasmaFoldModule::Reset()
	{
		myWarp = Noise::New<Noise::DomainWarpSimplex>();
		myWarp->SetSource(Noise::New<Noise::Simplex>());
		myWarp->SetWarpAmplitude(WarpAmplitude);
		auto progressive = Noise::New<Noise::DomainWarpFractalProgressive>();
		progressive->SetSource(myWarp);
		progressive->SetOctaveCount(3);
		myRoot = progressive;
	}

	void SIMDPlasmaFoldModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 3);
		if (!batch)
		{
			return;
		}
		myWarp->SetWarpAmplitude(WarpAmplitude);
		SampleSpreadChannels(*batch, *myRoot);
		BlendVelocities(aParticles, aLiveCount, batch->Array(0), batch->Array(1), batch->Array(2), aWorldMatrix, Strength,
			aDeltaTime, BlendSpeed, TheUnshaped);
	}

	// SIMD Cosmic Viscosity

	void SIMDCosmicViscosityModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("MaxDrag", MaxDrag);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDCosmicViscosityModule::Reset()
	{
		myRoot = MakeFractal(false, 2);
	}

	void SIMDCosmicViscosityModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix&, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 1);
		if (!batch)
		{
			return;
		}
		batch->Sample(*myRoot, 0, 0.0f, 4444);
		const float* s = batch->Array(0);
		Particle* particles = aParticles.data();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			const float drag = (s[i] + 1.0f) * 0.5f * MaxDrag;
			particles[i].Velocity -= particles[i].Velocity * (drag * aDeltaTime);
		}
	}

	// SIMD Iridescent Color

	void SIMDIridescentColorModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("ColorA", ColorA);
		aVisitor.Visit("ColorB", ColorB);
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("ColorSharpness", ColorSharpness);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDIridescentColorModule::Reset()
	{
		myRoot = MakeFractal(false, 2);
	}

	void SIMDIridescentColorModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix&, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 1);
		if (!batch)
		{
			return;
		}
		batch->Sample(*myRoot, 0, 0.0f, 8888);
		const float* s = batch->Array(0);
		const Vector4f span = ColorB - ColorA;
		Particle* particles = aParticles.data();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			const float t = std::clamp(((s[i] + 1.0f) * 0.5f - 0.5f) * ColorSharpness + 0.5f, 0.0f, 1.0f);
			particles[i].Color = ColorA + span * t;
		}
	}

	// SIMD Vortex Flow

	void SIMDVortexFlowModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("BaseSpinSpeed", BaseSpinSpeed);
		aVisitor.Visit("NoiseSpinVariance", NoiseSpinVariance);
		aVisitor.Visit("PullToCenter", PullToCenter);
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDVortexFlowModule::Reset()
	{
		myRoot = MakeFractal(false, 2);
	}

	void SIMDVortexFlowModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 1);
		if (!batch)
		{
			return;
		}
		batch->Sample(*myRoot, 0, 0.0f, 90210);
		const Vector3f center = aWorldMatrix.GetTranslation();
		// The emitter's up row as it is, scale included.
		const Vector3f up = aWorldMatrix.GetUp();
		const float* s = batch->Array(0);
		Particle* particles = aParticles.data();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			const Vector3f offset = particles[i].Position - center;
			const Vector3f radial = offset - up * offset.Dot(up);
			const float distance = radial.Length();
			if (distance < 0.001f)
			{
				continue;
			}
			const Vector3f outwards = radial / distance;
			const float spin = s[i] * s[i] * NoiseSpinVariance + BaseSpinSpeed;
			particles[i].Velocity += (up.Cross(outwards) * spin - outwards * PullToCenter) * aDeltaTime;
		}
	}

	// SIMD Crystalline Fracture

	void SIMDCrystallineFractureModule::Visit(Visitor& aVisitor)
	{
		aVisitor.Visit("Strength", Strength);
		aVisitor.Visit("Frequency", Frequency);
		aVisitor.Visit("BlendSpeed", BlendSpeed);
		aVisitor.Visit("ScrollSpeed", ScrollSpeed);
	}

	void SIMDCrystallineFractureModule::Reset()
	{
		myRoot = MakeFractal(true, 4);
	}

	void SIMDCrystallineFractureModule::UpdateWithScratch(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime,
		ParticleScratch& aScratch)
	{
		std::optional<NoiseBatch> batch = BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, aScratch, 3);
		if (!batch)
		{
			return;
		}
		SampleSpreadChannels(*batch, *myRoot);
		const auto fracture = [](const Vector3f& aSample) {
			return Vector3f{ 2.0f * aSample.x - 1.0f, 2.0f * aSample.y - 1.0f, 2.0f * aSample.z - 1.0f };
		};
		BlendVelocities(aParticles, aLiveCount, batch->Array(0), batch->Array(1), batch->Array(2), aWorldMatrix, Strength,
			aDeltaTime, BlendSpeed, fracture);
	}
}
