#include "ParticleTestSupport.h"

#include <Korvel/particles/Modules/GradientNoise.h>
#include <Korvel/particles/Modules/NoiseModules.h>
#include <Korvel/particles/Modules/SIMDNoiseModules.h>

#include <Platform/Noise/Noise.h>

#include <cmath>
#include <limits>
#include <random>
#include <type_traits>

using namespace KorvelTest;
using Korvel::GradientNoise;

class NoiseModuleTest : public ParticleTest
{
};

namespace
{
	bool IsLatticeGradient(const Vec3& aGradient)
	{
		int nonZero = 0;
		for (const float c : { aGradient.x, aGradient.y, aGradient.z })
		{
			if (c != 0.0f && std::fabs(c) != 1.0f)
				return false;
			nonZero += c != 0.0f;
		}
		return nonZero == 2;
	}

	// Particles scattered over a few hundred units.
	Particles Scattered(size_t aCount, unsigned aSeed = 3)
	{
		std::mt19937 random(aSeed);
		std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
		Particles particles = MakeParticles(aCount);
		for (Korvel::Particle& p : particles)
			p.Position = { coordinate(random), coordinate(random), coordinate(random) };
		return particles;
	}

	Noise::SmartNode<Noise::Generator> Fractal(bool aRidged, int aOctaves)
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
}

namespace
{
	// A noise module that forgets its update: Update hands over to
	// UpdateWithScratch, so without one of its own it would call itself
	// until the stack ran out. It must not be a class that can be made.
	struct ForgetfulNoiseModule : public Korvel::SIMDNoiseModule
	{
		void Visit(Korvel::Visitor&) override {}
		const char* GetName() const override { return "Forgetful"; }
	};
	static_assert(std::is_abstract_v<ForgetfulNoiseModule>, "a noise module must write its own UpdateWithScratch");
}

TEST_F(NoiseModuleTest, GradientNoiseIsZeroOnTheLatticeWithItsGradientThere)
{
	for (int x = -3; x <= 3; ++x)
	{
		for (int y = -2; y <= 2; ++y)
		{
			for (int z = -20; z <= 20; z += 7)
			{
				const Korvel::GradientNoiseSample sample = GradientNoise(float(x), float(y), float(z));
				EXPECT_EQ(sample.Value, 0.0f);
				EXPECT_TRUE(IsLatticeGradient(sample.Gradient)) << x << " " << y << " " << z;
			}
		}
	}
}

// The analytic gradient matches the value's slope everywhere.
TEST_F(NoiseModuleTest, GradientNoiseGradientMatchesFiniteDifferences)
{
	std::mt19937 random(9);
	std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
	const float h = 1e-3f;
	for (int i = 0; i < 300; ++i)
	{
		const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
		const Vec3 gradient = GradientNoise(x, y, z).Gradient;
		const float dx = (GradientNoise(x + h, y, z).Value - GradientNoise(x - h, y, z).Value) / (2 * h);
		const float dy = (GradientNoise(x, y + h, z).Value - GradientNoise(x, y - h, z).Value) / (2 * h);
		const float dz = (GradientNoise(x, y, z + h).Value - GradientNoise(x, y, z - h).Value) / (2 * h);
		ExpectNear(gradient, { dx, dy, dz }, 0.02f);
	}
}

TEST_F(NoiseModuleTest, GradientNoiseCellsAndPeriods)
{
	// Either side of x = 0 lies in another cell.
	EXPECT_NE(GradientNoise(0.5f, 0.5f, 0.5f).Value, GradientNoise(-0.5f, 0.5f, 0.5f).Value);
	// z enters the hash only modulo 16; x and y modulo 256.
	for (const float x : { 0.25f, 5.75f, -2.125f })
	{
		const float value = GradientNoise(x, 1.625f, 2.375f).Value;
		EXPECT_EQ(GradientNoise(x, 1.625f, 2.375f + 16.0f).Value, value);
		EXPECT_EQ(GradientNoise(x + 256.0f, 1.625f, 2.375f).Value, value);
		EXPECT_EQ(GradientNoise(x, 1.625f + 256.0f, 2.375f).Value, value);
	}
	// Far outside the integer range, or not a number: a finite value.
	for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e12f, -5.0e20f })
	{
		const Korvel::GradientNoiseSample sample = GradientNoise(bad, 0.25f, bad);
		EXPECT_TRUE(std::isfinite(sample.Value));
	}
}

TEST_F(NoiseModuleTest, TurbulencePushesVelocitiesOrMovesParticlesDirectly)
{
	Korvel::TurbulenceModule turbulence;
	turbulence.Strength = 100.0f;
	turbulence.Frequency = 0.37f;
	Particles particles = Scattered(20);
	const Particles before = particles;
	turbulence.UpdateOverLife(particles, 20, 0.1f);
	int pushed = 0;
	for (size_t i = 0; i < 20; ++i)
	{
		ExpectNear(particles[i].Position, before[i].Position);
		pushed += particles[i].Velocity.LengthSqr() > 0.0f;
	}
	EXPECT_GT(pushed, 15);

	// Without velocity turbulence particles at rest move all the same.
	turbulence.VelocityTurbulence = false;
	particles = before;
	turbulence.UpdateOverLife(particles, 20, 0.1f);
	int moved = 0;
	for (size_t i = 0; i < 20; ++i)
	{
		ExpectNear(particles[i].Velocity, {});
		moved += (particles[i].Position - before[i].Position).LengthSqr() > 0.0f;
	}
	EXPECT_GT(moved, 15);
}

TEST_F(NoiseModuleTest, CurlNoiseFieldIsDivergenceFreeAndMovesWithTheEmitter)
{
	Korvel::CurlNoiseModule curl;
	curl.NoiseScroll = {};
	curl.Strength = 1.0f;
	curl.Frequency = 0.1f;
	// One unit step from rest: the velocity is the field.
	auto field = [&curl](const Vec3& aPosition, const Mat4& aEmitter)
	{
		Particles particles = MakeParticles(1);
		particles[0].Position = aPosition;
		curl.Update(particles, 1, aEmitter, 1.0f);
		return particles[0].Velocity;
	};
	// The potentials are read at offsets in the thousands, where floats step
	// by about 0.001: the differences use a step well above that and allow
	// a few percent of the terms they sum.
	const float h = 0.2f;
	for (const Vec3 p : { Vec3{ 3.1f, 7.2f, -4.4f }, Vec3{ -11.0f, 2.5f, 8.8f }, Vec3{ 40.0f, -30.0f, 12.5f } })
	{
		const float terms[3] = { (field(p + Vec3{ h, 0, 0 }, Mat4()).x - field(p - Vec3{ h, 0, 0 }, Mat4()).x) / (2.0f * h),
			(field(p + Vec3{ 0, h, 0 }, Mat4()).y - field(p - Vec3{ 0, h, 0 }, Mat4()).y) / (2.0f * h),
			(field(p + Vec3{ 0, 0, h }, Mat4()).z - field(p - Vec3{ 0, 0, h }, Mat4()).z) / (2.0f * h) };
		const float size = std::fabs(terms[0]) + std::fabs(terms[1]) + std::fabs(terms[2]);
		EXPECT_GT(size, 0.01f);
		EXPECT_LT(std::fabs(terms[0] + terms[1] + terms[2]), 0.05f * size);
		EXPECT_GT(field(p, Mat4()).Length(), 1e-3f);
		// Read relative to the emitter: moved with it, the same field.
		const Vec3 shift{ 500.0f, -20.0f, 7.0f };
		ExpectNear(field(p + shift, Mat4::CreateTranslation(shift)), field(p, Mat4()), 1e-3f);
	}

	// No strength and blending: velocities fade at min(1, dt x LerpStrength).
	curl.Strength = 0.0f;
	curl.LerpCurlNoise = true;
	curl.LerpStrength = 2.0f;
	Particles particles = MakeParticles(1);
	particles[0].Velocity = { 10.0f, 0.0f, 0.0f };
	curl.Update(particles, 1, Mat4(), 0.25f);
	ExpectNear(particles[0].Velocity, { 5.0f, 0.0f, 0.0f });
}

// Nine of the ten build their graph only once there are particles; the
// cellular glitch builds it (and takes its arrays) in its first update.
TEST_F(NoiseModuleTest, SimdModulesBuildTheirGraphOnFirstUseAndGrowTheirArrays)
{
	std::vector<std::shared_ptr<Korvel::SIMDNoiseModule>> modules = {
		std::make_shared<Korvel::SIMDCurlNoiseModule>(),
		std::make_shared<Korvel::SIMDTrueCurlNoiseModule>(),
		std::make_shared<Korvel::SIMDCellularGlitchModule>(),
		std::make_shared<Korvel::SIMDSpatialErosionModule>(),
		std::make_shared<Korvel::SIMDDirectionalGustModule>(),
		std::make_shared<Korvel::SIMDPlasmaFoldModule>(),
		std::make_shared<Korvel::SIMDCosmicViscosityModule>(),
		std::make_shared<Korvel::SIMDIridescentColorModule>(),
		std::make_shared<Korvel::SIMDVortexFlowModule>(),
		std::make_shared<Korvel::SIMDCrystallineFractureModule>(),
	};
	for (const auto& module : modules)
	{
		SCOPED_TRACE(module->GetName());
		Particles particles = Scattered(100);
		Particles small = Scattered(10);
		Korvel::ParticleScratch empty;
		module->UpdateWithScratch(particles, 0, Mat4(), 0.1f, empty);
		const bool glitch = std::string(module->GetName()) == "SIMD Cellular Glitch";
		EXPECT_EQ(module->HasNoiseGraph(), glitch);
		EXPECT_EQ(empty.GetHeldBytes() > 0, glitch);
		// The arrays in the scratch are as long as the pool and only grow.
		Korvel::ParticleScratch scratch;
		module->UpdateWithScratch(small, 10, Mat4(), 0.1f, scratch);
		EXPECT_TRUE(module->HasNoiseGraph());
		const size_t smallBytes = scratch.GetHeldBytes();
		EXPECT_GE(smallBytes, 4 * 10 * sizeof(float));
		module->UpdateWithScratch(particles, 100, Mat4(), 0.1f, scratch);
		EXPECT_EQ(scratch.GetHeldBytes(), 10 * smallBytes);
		module->UpdateWithScratch(small, 10, Mat4(), 0.1f, scratch);
		EXPECT_EQ(scratch.GetHeldBytes(), 10 * smallBytes);
		for (size_t i = 0; i < 100; ++i)
		{
			ASSERT_TRUE(std::isfinite(particles[i].Velocity.x));
			ASSERT_TRUE(std::isfinite(particles[i].Color.w));
		}
	}
}

// With dt x BlendSpeed at least 1 the velocity is the target itself, so it
// can be checked against the fields evaluated directly: seeds 1337, 2337
// and 3337 at x offsets 0, 1000 and 2000, positions x Frequency minus the
// scroll.
TEST_F(NoiseModuleTest, SimdFieldsMatchTheirNoiseGraphs)
{
	const Mat4 turned = Mat4::CreateRotationAroundZ(1.5707964f);
	Particles particles = Scattered(40);
	const Particles start = particles;
	struct Channel
	{
		int seed;
		float offset;
	};
	const Channel channels[3] = { { 1337, 0.0f }, { 2337, 1000.0f }, { 3337, 2000.0f } };
	auto expectTargets = [&](const Noise::Generator& aGraph, const Vec3& aScroll, float aFrequency, float aStrength, bool aCentred,
							 const Particles& aResult)
	{
		for (size_t i = 0; i < aResult.size(); ++i)
		{
			const Vec3 s = start[i].Position * aFrequency - aScroll;
			float v[3];
			for (int c = 0; c < 3; ++c)
			{
				v[c] = aGraph.GenSingle3D(s.x + channels[c].offset, s.y, s.z, channels[c].seed);
				if (aCentred)
					v[c] = 2.0f * v[c] - 1.0f;
			}
			const Vec3 target = CommonUtilities::TransformDirection(Vec3{ v[0], v[1], v[2] }, turned) * aStrength;
			ExpectNear(aResult[i].Velocity, target, 1e-3f);
		}
	};

	Korvel::SIMDCurlNoiseModule curl;
	curl.BlendSpeed = 100.0f;
	curl.Octaves = 4;
	curl.Update(particles, particles.size(), turned, 0.1f);
	expectTargets(*Fractal(false, 4), curl.ScrollSpeed * 0.1f, curl.Frequency, curl.Strength, false, particles);

	Korvel::SIMDCrystallineFractureModule crystal;
	crystal.BlendSpeed = 100.0f;
	crystal.ScrollSpeed = { 1.0f, 2.0f, 3.0f };
	particles = start;
	crystal.Update(particles, particles.size(), turned, 0.1f);
	expectTargets(*Fractal(true, 4), crystal.ScrollSpeed * 0.1f, crystal.Frequency, crystal.Strength, true, particles);

	// The cellular glitch replaces the velocity; one pattern, three seeds, no offsets.
	Korvel::SIMDCellularGlitchModule glitch;
	particles = start;
	glitch.Update(particles, particles.size(), Mat4(), 0.1f);
	auto cellular = Noise::New<Noise::CellularValue>();
	for (size_t i = 0; i < particles.size(); ++i)
	{
		const Vec3 s = start[i].Position * glitch.Frequency;
		const Vec3 expected{ cellular->GenSingle3D(s.x, s.y, s.z, 1337), cellular->GenSingle3D(s.x, s.y, s.z, 2337),
			cellular->GenSingle3D(s.x, s.y, s.z, 3337) };
		ExpectNear(particles[i].Velocity, expected * glitch.Strength, 1e-3f);
	}
	glitch.Strength = 0.0f;
	glitch.Update(particles, particles.size(), Mat4(), 0.1f);
	ExpectNear(particles[3].Velocity, {});
}

// The true curl is the curl of the three potentials by central differences.
TEST_F(NoiseModuleTest, SimdTrueCurlMatchesCentralDifferences)
{
	Korvel::SIMDTrueCurlNoiseModule curl;
	curl.BlendSpeed = 100.0f;
	curl.ScrollSpeed = {};
	Particles particles = Scattered(20);
	const Particles start = particles;
	curl.Update(particles, particles.size(), Mat4(), 0.1f);
	auto potential = Fractal(false, 3);
	const int seeds[3] = { 1337, 2337, 3337 };
	const float offsets[3] = { 0.0f, 1000.0f, 2000.0f };
	const float h = 0.001f, k = 499.99997f;
	for (size_t i = 0; i < particles.size(); ++i)
	{
		const Vec3 s = start[i].Position * curl.Frequency;
		auto psi = [&](int aPotential, const Vec3& aAt) { return potential->GenSingle3D(aAt.x + offsets[aPotential], aAt.y, aAt.z, seeds[aPotential]); };
		auto d = [&](int aPotential, const Vec3& aStep) { return (psi(aPotential, s + aStep) - psi(aPotential, s - aStep)) * k; };
		const Vec3 dx{ h, 0, 0 }, dy{ 0, h, 0 }, dz{ 0, 0, h };
		const Vec3 expected{ d(2, dy) - d(1, dz), d(0, dz) - d(2, dx), d(1, dx) - d(0, dy) };
		ExpectNear(particles[i].Velocity, expected * curl.Strength, 0.05f);
	}
}

TEST_F(NoiseModuleTest, SimdErosionIridescenceGustViscosityAndVortexFlow)
{
	// Erosion: a life already over is killed; a life just begun keeps
	// its alpha scaled; lifetimes not above 0.001 are never touched.
	Korvel::SIMDSpatialErosionModule erosion;
	Particles particles = Scattered(30);
	for (size_t i = 0; i < particles.size(); ++i)
	{
		particles[i].Lifetime = i < 10 ? 1.0f : (i < 20 ? 2.0f : 0.001f);
		particles[i].Age = i < 10 ? 1.0f : 0.0f;
	}
	erosion.Update(particles, particles.size(), Mat4(), 0.1f);
	for (size_t i = 0; i < particles.size(); ++i)
	{
		if (i < 10)
		{
			EXPECT_FALSE(particles[i].Alive) << i;
			EXPECT_EQ(particles[i].Color.w, 0.0f);
		}
		else
		{
			EXPECT_TRUE(particles[i].Alive) << i;
			EXPECT_LE(particles[i].Color.w, 1.0f);
			if (i >= 20)
			{
				EXPECT_EQ(particles[i].Color.w, 1.0f);
			}
		}
	}

	// No sharpness: the exact mid colour.
	Korvel::SIMDIridescentColorModule iridescent;
	iridescent.ColorSharpness = 0.0f;
	particles = Scattered(10);
	iridescent.Update(particles, particles.size(), Mat4(), 0.1f);
	for (const Korvel::Particle& p : particles)
		ExpectNear(p.Color, { 0.5f, 0.5f, 1.0f, 1.0f });

	// A gust without variation is a steady wind along the turned direction.
	Korvel::SIMDDirectionalGustModule gust;
	gust.NoiseVariation = 0.0f;
	gust.WindDirection = { 2.0f, 0.0f, 0.0f };
	particles = Scattered(5);
	gust.Update(particles, particles.size(), Mat4::CreateRotationAroundZ(1.5707964f), 0.5f);
	ExpectNear(particles[4].Velocity, { 0.0f, 25.0f, 0.0f });

	// Viscosity without drag changes nothing.
	Korvel::SIMDCosmicViscosityModule viscosity;
	viscosity.MaxDrag = 0.0f;
	particles[0].Velocity = { 1.0f, 2.0f, 3.0f };
	viscosity.Update(particles, 1, Mat4(), 0.5f);
	ExpectNear(particles[0].Velocity, { 1.0f, 2.0f, 3.0f });

	// Vortex flow spins about the emitter's up row as it is: scaled by 2
	// the spin grows with it. A particle at the centre is left alone.
	Korvel::SIMDVortexFlowModule vortex;
	vortex.NoiseSpinVariance = 0.0f;
	vortex.BaseSpinSpeed = 10.0f;
	vortex.PullToCenter = 0.0f;
	particles = MakeParticles(2);
	particles[0].Position = { 3.0f, 0.0f, 0.0f };
	particles[1].Position = { 0.0f, 0.0f, 0.0f };
	vortex.Update(particles, 2, Mat4::CreateScale({ 2.0f, 2.0f, 2.0f }), 1.0f);
	// a = (0, 2, 0); out = (1, 0, 0); a x out = (0, 0, -2).
	ExpectNear(particles[0].Velocity, { 0.0f, 0.0f, -20.0f });
	ExpectNear(particles[1].Velocity, {});
}

// Copies of an emitter share the module: every update of any of them moves
// the scroll on.
TEST_F(NoiseModuleTest, SimdScrollAdvancesWithEveryUpdateOfAnyHolder)
{
	auto module = std::make_shared<Korvel::SIMDDirectionalGustModule>();
	Korvel::Emitter first;
	first.Modules.push_back(module);
	first.Modules.push_back(std::make_shared<RecordingModule>());
	Korvel::Emitter second(first);
	first.Update(0.5f);
	second.Update(0.5f);
	ExpectNear(module->GetScroll(), { 0.0f, 20.0f, 0.0f });
}

TEST_F(NoiseModuleTest, PlasmaFoldTakesANewWarpAmplitudeAtTheNextUpdate)
{
	Korvel::SIMDPlasmaFoldModule changed;
	Korvel::SIMDPlasmaFoldModule kept;
	changed.BlendSpeed = kept.BlendSpeed = 100.0f;
	Particles a = Scattered(20);
	Particles b = a;
	changed.Update(a, a.size(), Mat4(), 0.1f);
	kept.Update(b, b.size(), Mat4(), 0.1f);
	EXPECT_EQ(a[0].Velocity, b[0].Velocity);
	changed.WarpAmplitude = 5.0f;
	changed.Update(a, a.size(), Mat4(), 0.1f);
	kept.Update(b, b.size(), Mat4(), 0.1f);
	int differing = 0;
	for (size_t i = 0; i < a.size(); ++i)
		differing += !(a[i].Velocity == b[i].Velocity);
	EXPECT_GT(differing, 15);
}

// The sanitizer runtime's count of heap bytes held (weak: a build without
// sanitizers skips the check).
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace
{
	using ModuleMaker = std::shared_ptr<Korvel::ParticleModule> (*)();

	template <typename Module>
	std::shared_ptr<Korvel::ParticleModule> Make()
	{
		return std::make_shared<Module>();
	}

	// Heap bytes an emitter of aModules such modules (their graphs already
	// built) holds after a step that bursts aParticles particles.
	size_t HeldByOneStep(ModuleMaker aMake, size_t aModules, int aParticles)
	{
		Korvel::Emitter emitter;
		emitter.SpawnRate = 0.0f;
		emitter.Bursts = { { 0.0f, aParticles, false } };
		emitter.Modules.push_back(std::make_shared<RecordingModule>());
		for (size_t i = 0; i < aModules; ++i)
		{
			emitter.Modules.push_back(aMake());
			emitter.Modules.back()->Reset();
		}
		const size_t before = __sanitizer_get_current_allocated_bytes();
		emitter.Update(0.1f);
		return __sanitizer_get_current_allocated_bytes() - before;
	}
}

// Modules run one after another: an emitter's noise modules share one set of
// working arrays, so a file repeating a module cannot multiply the memory
// its particles cost.
TEST_F(NoiseModuleTest, SimdModulesOfAnEmitterShareTheirWorkingArrays)
{
	if (!__sanitizer_get_current_allocated_bytes)
		GTEST_SKIP() << "no heap count without a sanitizer runtime";
	const std::pair<const char*, ModuleMaker> modules[] = {
		{ "fast curl", &Make<Korvel::SIMDCurlNoiseModule> },
		{ "true curl", &Make<Korvel::SIMDTrueCurlNoiseModule> },
		{ "cellular glitch", &Make<Korvel::SIMDCellularGlitchModule> },
		{ "spatial erosion", &Make<Korvel::SIMDSpatialErosionModule> },
		{ "directional gust", &Make<Korvel::SIMDDirectionalGustModule> },
		{ "plasma fold", &Make<Korvel::SIMDPlasmaFoldModule> },
		{ "cosmic viscosity", &Make<Korvel::SIMDCosmicViscosityModule> },
		{ "iridescent color", &Make<Korvel::SIMDIridescentColorModule> },
		{ "vortex flow", &Make<Korvel::SIMDVortexFlowModule> },
		{ "crystalline fracture", &Make<Korvel::SIMDCrystallineFractureModule> },
	};
	for (const auto& [name, make] : modules)
	{
		SCOPED_TRACE(name);
		const size_t one = HeldByOneStep(make, 1, 1024);
		const size_t many = HeldByOneStep(make, 64, 1024);
		EXPECT_EQ(many, one);
	}
}
