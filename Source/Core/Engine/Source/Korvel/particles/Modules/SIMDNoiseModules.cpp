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

		void Grow(std::vector<float>& aArray, size_t aCount)
		{
			if (aArray.size() < aCount)
			{
				aArray.resize(aCount);
			}
		}
	}

	void NoiseBatch::Gather(const std::vector<Particle>& aParticles, size_t aCount, float aFrequency, const Vector3f& aScroll)
	{
		Grow(myX, aCount);
		Grow(myY, aCount);
		Grow(myZ, aCount);
		for (std::vector<float>& channel : myChannels)
		{
			Grow(channel, aCount);
		}
		myCount = aCount;
		const Particle* particles = aParticles.data();
		for (size_t i = 0; i < aCount; ++i)
		{
			myX[i] = aFrequency * particles[i].Position.x - aScroll.x;
			myY[i] = aFrequency * particles[i].Position.y - aScroll.y;
			myZ[i] = aFrequency * particles[i].Position.z - aScroll.z;
		}
	}

	void NoiseBatch::Sample(const Noise::Generator& aGenerator, size_t aChannel, float aXOffset, int aSeed)
	{
		aGenerator.GenPositionArray3D(myChannels[aChannel].data(), static_cast<int>(myCount), myX.data(), myY.data(), myZ.data(), aXOffset, 0.0f, 0.0f, aSeed);
	}

	bool SIMDNoiseModule::BeginUpdate(const Particles& aParticles, size_t aLiveCount, float aDeltaTime, float aFrequency,
		const Vector3f& aScrollSpeed, bool aEvenWhenEmpty)
	{
		if (aLiveCount == 0 && !aEvenWhenEmpty)
		{
			return false;
		}
		if (!myRoot)
		{
			Reset();
		}
		myScroll += aScrollSpeed * aDeltaTime;
		myBatch.Gather(aParticles, aLiveCount, aFrequency, myScroll);
		return true;
	}

	// SIMD Fast Curl Noise

	void SIMDCurlNoiseModule::Visit(Visitor& aVisitor)
	{
		VisitCurlParameters(aVisitor, Strength, Frequency, BlendSpeed, ScrollSpeed, Octaves);
	}

	void SIMDCurlNoiseModule::Reset()
	{
		myRoot = MakeFractal(false, Octaves);
		myBatch.SetChannelCount(3);
	}

	void SIMDCurlNoiseModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		SampleSpreadChannels(myBatch, *myRoot);
		BlendVelocities(aParticles, aLiveCount, myBatch.Channel(0), myBatch.Channel(1), myBatch.Channel(2), aWorldMatrix, Strength,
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
		myBatch.SetChannelCount(0);
	}

	void SIMDTrueCurlNoiseModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		constexpr float h = 0.001f;
		constexpr float k = 499.99997f;
		for (std::vector<float>& array : myShifted)
			Grow(array, aLiveCount);
		for (std::vector<float>& array : myTemporaries)
			Grow(array, aLiveCount);
		for (std::vector<float>& array : myCurl)
			Grow(array, aLiveCount);
		const float* x = myBatch.X();
		const float* y = myBatch.Y();
		const float* z = myBatch.Z();
		for (size_t i = 0; i < aLiveCount; ++i)
		{
			myShifted[0][i] = x[i] + h;
			myShifted[1][i] = x[i] - h;
			myShifted[2][i] = y[i] + h;
			myShifted[3][i] = y[i] - h;
			myShifted[4][i] = z[i] + h;
			myShifted[5][i] = z[i] - h;
		}
		const int count = static_cast<int>(aLiveCount);
		// Potential aPotential read with one coordinate moved by +h into
		// aPlus and by -h into aMinus.
		auto sample = [&](int aPotential, int aAxis, float* aPlus, float* aMinus)
		{
			const ChannelSetting& setting = TheSpreadChannels[aPotential];
			const float* xs[2] = { aAxis == 0 ? myShifted[0].data() : x, aAxis == 0 ? myShifted[1].data() : x };
			const float* ys[2] = { aAxis == 1 ? myShifted[2].data() : y, aAxis == 1 ? myShifted[3].data() : y };
			const float* zs[2] = { aAxis == 2 ? myShifted[4].data() : z, aAxis == 2 ? myShifted[5].data() : z };
			myRoot->GenPositionArray3D(aPlus, count, xs[0], ys[0], zs[0], setting.xOffset, 0.0f, 0.0f, setting.seed);
			myRoot->GenPositionArray3D(aMinus, count, xs[1], ys[1], zs[1], setting.xOffset, 0.0f, 0.0f, setting.seed);
		};
		float* t0 = myTemporaries[0].data();
		float* t1 = myTemporaries[1].data();
		float* t2 = myTemporaries[2].data();
		float* t3 = myTemporaries[3].data();
		// curl.x = dPsi3/dy - dPsi2/dz
		sample(2, 1, t0, t1);
		sample(1, 2, t2, t3);
		for (size_t i = 0; i < aLiveCount; ++i)
			myCurl[0][i] = (t0[i] - t1[i]) * k - (t2[i] - t3[i]) * k;
		// curl.y = dPsi1/dz - dPsi3/dx
		sample(0, 2, t0, t1);
		sample(2, 0, t2, t3);
		for (size_t i = 0; i < aLiveCount; ++i)
			myCurl[1][i] = (t0[i] - t1[i]) * k - (t2[i] - t3[i]) * k;
		// curl.z = dPsi2/dx - dPsi1/dy
		sample(1, 0, t0, t1);
		sample(0, 1, t2, t3);
		for (size_t i = 0; i < aLiveCount; ++i)
			myCurl[2][i] = (t0[i] - t1[i]) * k - (t2[i] - t3[i]) * k;

		BlendVelocities(aParticles, aLiveCount, myCurl[0].data(), myCurl[1].data(), myCurl[2].data(), aWorldMatrix, Strength,
			aDeltaTime, BlendSpeed, TheUnshaped);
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
		myBatch.SetChannelCount(3);
	}

	void SIMDCellularGlitchModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed, true);
		for (size_t channel = 0; channel < 3; ++channel)
		{
			myBatch.Sample(*myRoot, channel, 0.0f, TheSpreadChannels[channel].seed);
		}
		const float* s1 = myBatch.Channel(0);
		const float* s2 = myBatch.Channel(1);
		const float* s3 = myBatch.Channel(2);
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
		myBatch.SetChannelCount(1);
	}

	void SIMDSpatialErosionModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix&, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		myBatch.Sample(*myRoot, 0, 0.0f, 9999);
		const float* s = myBatch.Channel(0);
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
		myBatch.SetChannelCount(1);
	}

	void SIMDDirectionalGustModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		myBatch.Sample(*myRoot, 0, 0.0f, 1337);
		const Vector3f direction = WindDirection.GetNormalized();
		// (d x F) x M3 = F x (d x M3): the direction turns once per call.
		const Vector3f turned = CommonUtilities::TransformDirection(direction, aWorldMatrix);
		const float* s = myBatch.Channel(0);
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
		myBatch.SetChannelCount(3);
	}

	void SIMDPlasmaFoldModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		myWarp->SetWarpAmplitude(WarpAmplitude);
		SampleSpreadChannels(myBatch, *myRoot);
		BlendVelocities(aParticles, aLiveCount, myBatch.Channel(0), myBatch.Channel(1), myBatch.Channel(2), aWorldMatrix, Strength,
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
		myBatch.SetChannelCount(1);
	}

	void SIMDCosmicViscosityModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix&, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		myBatch.Sample(*myRoot, 0, 0.0f, 4444);
		const float* s = myBatch.Channel(0);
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
		myBatch.SetChannelCount(1);
	}

	void SIMDIridescentColorModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix&, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		myBatch.Sample(*myRoot, 0, 0.0f, 8888);
		const float* s = myBatch.Channel(0);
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
		myBatch.SetChannelCount(1);
	}

	void SIMDVortexFlowModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		myBatch.Sample(*myRoot, 0, 0.0f, 90210);
		const Vector3f center = aWorldMatrix.GetTranslation();
		// The emitter's up row as it is, scale included.
		const Vector3f up = aWorldMatrix.GetUp();
		const float* s = myBatch.Channel(0);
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
		myBatch.SetChannelCount(3);
	}

	void SIMDCrystallineFractureModule::Update(Particles& aParticles, size_t aLiveCount, const Matrix& aWorldMatrix, float aDeltaTime)
	{
		if (!BeginUpdate(aParticles, aLiveCount, aDeltaTime, Frequency, ScrollSpeed))
		{
			return;
		}
		SampleSpreadChannels(myBatch, *myRoot);
		const auto fracture = [](const Vector3f& aSample) {
			return Vector3f{ 2.0f * aSample.x - 1.0f, 2.0f * aSample.y - 1.0f, 2.0f * aSample.z - 1.0f };
		};
		BlendVelocities(aParticles, aLiveCount, myBatch.Channel(0), myBatch.Channel(1), myBatch.Channel(2), aWorldMatrix, Strength,
			aDeltaTime, BlendSpeed, fracture);
	}
}
