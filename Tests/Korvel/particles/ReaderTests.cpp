#include "../assets/AssetTestSupport.h"
#include "ParticleTestSupport.h"

#include <Korvel/particles/Modules/ForceModules.h>
#include <Korvel/particles/Modules/InitialValueModules.h>
#include <Korvel/particles/Modules/NoiseModules.h>
#include <Korvel/particles/Modules/OverLifeModules.h>
#include <Korvel/particles/Modules/RenderDataModules.h>
#include <Korvel/particles/Modules/SIMDNoiseModules.h>
#include <Korvel/particles/Modules/SpawnModules.h>
#include <Korvel/particles/ParticleModuleRegistry.h>
#include <Korvel/particles/ParticleSystem.h>
#include <Korvel/particles/DeserializationVisitor.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>

#include <cstdio>
#include <cxxabi.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

using namespace KorvelTest;
using Korvel::ParticleSystem;

namespace
{
	const std::filesystem::path TheData = KORVEL_TEST_DATA_DIR;

	struct ModuleType
	{
		std::string name;
		std::string className;
	};

	std::vector<ModuleType> ModuleTypes()
	{
		std::vector<ModuleType> types;
		std::ifstream file(TheData / "ModuleTypes.txt");
		std::string line;
		while (std::getline(file, line))
		{
			const size_t tab = line.find('\t');
			if (line.empty() || line[0] == '#' || tab == std::string::npos)
				continue;
			types.push_back({ line.substr(0, tab), line.substr(tab + 1) });
		}
		return types;
	}

	std::string ClassName(const Korvel::ParticleModule& aModule)
	{
		int status = 0;
		char* demangled = abi::__cxa_demangle(typeid(aModule).name(), nullptr, nullptr, &status);
		std::string name = status == 0 && demangled ? demangled : typeid(aModule).name();
		std::free(demangled);
		return name;
	}

	template <class T>
	T& Module(const ParticleSystem& aSystem, size_t aIndex)
	{
		const auto& modules = aSystem.GetEmitters().at(0)->Modules;
		EXPECT_LT(aIndex, modules.size());
		T* module = dynamic_cast<T*>(modules.at(aIndex).get());
		EXPECT_NE(module, nullptr) << aIndex;
		return *module;
	}

	template <class T>
	std::vector<std::pair<int32_t, T>> Keys(std::initializer_list<std::pair<int32_t, T>> aKeys)
	{
		return aKeys;
	}

	class ReaderTest : public ParticleTest
	{
	protected:
		std::filesystem::path Write(const std::string& aName, const std::string& aText) { return myFolder.Write(aName, aText); }

		// Loads and returns what it printed.
		std::string LoadCapturing(ParticleSystem& aSystem, const std::filesystem::path& aPath, bool& aLoaded)
		{
			testing::internal::CaptureStdout();
			aLoaded = aSystem.Load(aPath);
			std::fflush(stdout);
			return testing::internal::GetCapturedStdout();
		}

		TempAssetFolder myFolder;
	};
}

// Every type the files may name is registered by the registry's first use.
// (That the game executable carries them all is checked on its binary: see
// CheckGameModules.cmake.)
TEST(ParticleModuleRegistry, EveryModuleTypeIsRegisteredUnderItsDisplayName)
{
	const std::vector<ModuleType> types = ModuleTypes();
	ASSERT_EQ(types.size(), 37u);
	const Korvel::ParticleModuleRegistry& registry = Korvel::GetParticleModuleRegistry();
	EXPECT_EQ(registry.size(), 37u);
	for (const ModuleType& type : types)
	{
		const std::shared_ptr<Korvel::ParticleModule> module = Korvel::CreateParticleModule(type.name);
		ASSERT_NE(module, nullptr) << type.name;
		EXPECT_EQ(std::string(module->GetName()), type.name);
		EXPECT_EQ(ClassName(*module), "Korvel::" + type.className) << type.name;
		// Each call makes a new module.
		EXPECT_NE(Korvel::CreateParticleModule(type.name), module);
	}
}

namespace
{
	struct ReplacementGravity : public Korvel::GravityModule
	{
		const char* GetName() const override { return "Gravity Module"; }
	};
}

TEST(ParticleModuleRegistry, LookupsAreExactAndRegistrationReplaces)
{
	for (const char* name : { "SIMD Curl Noise", "gravity module", "Gravity Module ", "", "Lifetime module" })
		EXPECT_EQ(Korvel::CreateParticleModule(name), nullptr) << name;
	EXPECT_EQ(Korvel::GetParticleModuleRegistry().size(), 37u);
	ASSERT_NE(Korvel::CreateParticleModule("SIMD Fast Curl Noise"), nullptr);

	Korvel::ModuleRegistrar<ReplacementGravity> replacement("Gravity Module");
	EXPECT_NE(dynamic_cast<ReplacementGravity*>(Korvel::CreateParticleModule("Gravity Module").get()), nullptr);
	EXPECT_EQ(Korvel::GetParticleModuleRegistry().size(), 37u);
}

TEST_F(ReaderTest, EveryModuleReadsEveryParameter)
{
	ParticleSystem system;
	ASSERT_TRUE(system.Load(TheData / "P_AllModules.json"));
	ASSERT_EQ(system.GetEmitters().size(), 2u);
	ASSERT_EQ(system.GetEmitters()[0]->Modules.size(), 37u);
	EXPECT_EQ(system.GetEmitters()[0]->Name, "Everything");

	size_t i = 0;
	{
		auto& m = Module<Korvel::BoxSpawnModule>(system, i++);
		EXPECT_EQ(m.Strength, 3.5f);
		ExpectNear(m.Size, { 1, 2, 3 });
	}
	{
		auto& m = Module<Korvel::ChannelMaskModule>(system, i++);
		ExpectNear(m.ChannelMask, { 0, 1, 0, 0.5f });
		EXPECT_EQ(m.Mode, 2);
		EXPECT_FALSE(m.AllowR);
		EXPECT_TRUE(m.AllowG && m.AllowB && m.AllowA);
	}
	{
		auto& m = Module<Korvel::CircleSpawnModule>(system, i++);
		EXPECT_EQ(m.Radius, 12.0f);
		EXPECT_EQ(m.RadiusThickness, 0.25f);
		EXPECT_EQ(m.Strength, 4.0f);
		EXPECT_FALSE(m.VelocityOutwards);
		ExpectNear(m.Normal, { 1, 0, 0 });
	}
	{
		auto& m = Module<Korvel::ColorOverLifeModule>(system, i++);
		EXPECT_EQ(m.ColorCurve.GetEase(), 3);
		ASSERT_EQ(m.ColorCurve.GetKeys().size(), 2u);
		ExpectNear(m.ColorCurve.GetKeys()[0].second, { 0.1f, 0.2f, 0.3f, 0.4f });
		// A missing component reads as 0.
		ExpectNear(m.ColorCurve.GetKeys()[1].second, { 1.0f, 0.5f, 0.25f, 0.0f });
		EXPECT_EQ(m.ColorCurve.GetKeys()[1].first, 100000);
	}
	{
		auto& m = Module<Korvel::ConeSpawnModule>(system, i++);
		EXPECT_EQ(m.Height, 40.0f);
		EXPECT_EQ(m.ConeAngle, 10.0f);
		EXPECT_EQ(m.Strength, 7.0f);
		EXPECT_EQ(m.RadiusThickness, 0.5f);
		EXPECT_FALSE(m.UniformDistribution);
		ExpectNear(m.Direction, { 0, 0, 1 });
	}
	{
		auto& m = Module<Korvel::ConstantForceModule>(system, i++);
		EXPECT_EQ(m.Strength, 20.0f);
		ExpectNear(m.Direction, { 1, 0, 0 });
	}
	{
		auto& m = Module<Korvel::CurlNoiseModule>(system, i++);
		EXPECT_EQ(m.Strength, 5.0f);
		EXPECT_EQ(m.Frequency, 0.2f);
		ExpectNear(m.NoiseScroll, { 1, 2, 3 });
		EXPECT_TRUE(m.LerpCurlNoise);
		EXPECT_EQ(m.LerpStrength, 4.0f);
	}
	{
		auto& m = Module<Korvel::DragModule>(system, i++);
		EXPECT_EQ(m.DragCoefficient, 0.3f);
		EXPECT_TRUE(m.UseCurve);
		EXPECT_EQ(m.DragCurve.GetEase(), 1);
		EXPECT_EQ(m.DragCurve.GetKeys(), Keys<float>({ { 0, 2.0f }, { 100000, 0.5f } }));
	}
	ExpectNear(Module<Korvel::GravityModule>(system, i++).GravityForce, { 0, -10, 1 });
	{
		auto& m = Module<Korvel::InitialRotationModule>(system, i++);
		EXPECT_EQ(m.Rotation.Min, 1.0f);
		EXPECT_EQ(m.Rotation.Max, 2.0f);
	}
	{
		auto& m = Module<Korvel::InitialSizeModule>(system, i++);
		ExpectNear(m.Size.Min, { 1, 2, 3 });
		ExpectNear(m.Size.Max, { 4, 5, 6 });
		EXPECT_FALSE(m.IsUniform);
	}
	{
		auto& m = Module<Korvel::InitialVelocityModule>(system, i++);
		ExpectNear(m.Direction, { 0, 0, -1 });
		EXPECT_EQ(m.Strength.Min, 10.0f);
		EXPECT_EQ(m.Strength.Max, 20.0f);
	}
	{
		auto& m = Module<Korvel::LifeTimeModule>(system, i++);
		EXPECT_EQ(m.LifeTime.Min, 0.5f);
		EXPECT_EQ(m.LifeTime.Max, 1.5f);
	}
	{
		// No mesh of that name: the module has none and spawns nothing.
		auto& m = Module<Korvel::MeshSpawnModule>(system, i++);
		EXPECT_EQ(m.Mesh, nullptr);
		EXPECT_EQ(m.Strength, 9.0f);
		EXPECT_EQ(m.Mode, 1);
	}
	{
		auto& m = Module<Korvel::ParticleTrailModule>(system, i++);
		EXPECT_EQ(m.RecordInterval, 0.1f);
		EXPECT_EQ(m.MinVertexDistance, 2.0f);
	}
	{
		auto& m = Module<Korvel::PivotSpawnModule>(system, i++);
		EXPECT_EQ(m.Speed, 3.0f);
		EXPECT_EQ(m.Radius, 4.0f);
		EXPECT_EQ(m.Strength, 5.0f);
		EXPECT_EQ(m.HeightAmplitude, 6.0f);
		EXPECT_FALSE(m.FromCenterVelocity);
		ExpectNear(m.PivotPoint, { 1, 1, 1 });
	}
	{
		auto& m = Module<Korvel::PlaneCollisionModule>(system, i++);
		ExpectNear(m.PlaneNormal, { 0, 0, 1 });
		ExpectNear(m.PlanePoint, { 0, 0, -5 });
		EXPECT_EQ(m.Bounciness, 0.8f);
		EXPECT_EQ(m.Friction, 0.1f);
	}
	{
		auto& m = Module<Korvel::PointAttractorModule>(system, i++);
		ExpectNear(m.TargetPosition, { 5, 0, 0 });
		EXPECT_EQ(m.Strength, 42.0f);
		EXPECT_TRUE(m.UseInverseSquare);
	}
	{
		auto& m = Module<Korvel::RotationOverLifeTimeModule>(system, i++);
		EXPECT_EQ(m.Rotation.GetEase(), 2);
		EXPECT_EQ(m.Rotation.GetKeys(), Keys<float>({ { 0, 0.0f }, { 100000, 3.5f } }));
	}
	{
		auto& m = Module<Korvel::RotationRateModule>(system, i++);
		ExpectNear(m.RotationSpeed.Min, { 1, 2, 3 });
		ExpectNear(m.RotationSpeed.Max, { 4, 5, 6 });
	}
	{
		auto& m = Module<Korvel::SIMDCellularGlitchModule>(system, i++);
		EXPECT_EQ(m.Strength, 11.0f);
		EXPECT_EQ(m.Frequency, 0.5f);
		ExpectNear(m.ScrollSpeed, { 1, 0, 0 });
	}
	{
		auto& m = Module<Korvel::SIMDCosmicViscosityModule>(system, i++);
		EXPECT_EQ(m.Frequency, 0.3f);
		EXPECT_EQ(m.MaxDrag, 2.0f);
		ExpectNear(m.ScrollSpeed, { 0, 1, 0 });
	}
	{
		auto& m = Module<Korvel::SIMDCrystallineFractureModule>(system, i++);
		EXPECT_EQ(m.Strength, 13.0f);
		EXPECT_EQ(m.Frequency, 0.4f);
		EXPECT_EQ(m.BlendSpeed, 2.0f);
		ExpectNear(m.ScrollSpeed, { 0, 0, 1 });
	}
	{
		auto& m = Module<Korvel::SIMDCurlNoiseModule>(system, i++);
		EXPECT_EQ(m.Strength, 14.0f);
		EXPECT_EQ(m.Frequency, 0.6f);
		EXPECT_EQ(m.BlendSpeed, 3.0f);
		ExpectNear(m.ScrollSpeed, { 1, 1, 1 });
		EXPECT_EQ(m.Octaves, 5);
		// The graph waits for the first update with particles.
		EXPECT_FALSE(m.HasNoiseGraph());
	}
	{
		auto& m = Module<Korvel::SIMDDirectionalGustModule>(system, i++);
		ExpectNear(m.WindDirection, { 1, 0, 0 });
		EXPECT_EQ(m.BaseStrength, 15.0f);
		EXPECT_EQ(m.NoiseVariation, 16.0f);
		EXPECT_EQ(m.Frequency, 0.7f);
		ExpectNear(m.ScrollSpeed, { 2, 0, 0 });
	}
	{
		auto& m = Module<Korvel::SIMDIridescentColorModule>(system, i++);
		ExpectNear(m.ColorA, { 1, 0, 0, 1 });
		ExpectNear(m.ColorB, { 0, 0, 1, 0.5f });
		EXPECT_EQ(m.Frequency, 0.8f);
		EXPECT_EQ(m.ColorSharpness, 2.0f);
		ExpectNear(m.ScrollSpeed, { 0, 2, 0 });
	}
	{
		auto& m = Module<Korvel::SIMDPlasmaFoldModule>(system, i++);
		EXPECT_EQ(m.Strength, 17.0f);
		EXPECT_EQ(m.Frequency, 0.9f);
		EXPECT_EQ(m.WarpAmplitude, 3.0f);
		EXPECT_EQ(m.BlendSpeed, 4.0f);
		ExpectNear(m.ScrollSpeed, { 0, 0, 2 });
	}
	{
		auto& m = Module<Korvel::SIMDSpatialErosionModule>(system, i++);
		EXPECT_EQ(m.Frequency, 1.1f);
		ExpectNear(m.ScrollSpeed, { 3, 0, 0 });
		EXPECT_EQ(m.ErosionSharpness, 5.0f);
	}
	{
		auto& m = Module<Korvel::SIMDTrueCurlNoiseModule>(system, i++);
		EXPECT_EQ(m.Strength, 18.0f);
		EXPECT_EQ(m.Frequency, 1.2f);
		EXPECT_EQ(m.BlendSpeed, 6.0f);
		ExpectNear(m.ScrollSpeed, { 0, 3, 0 });
		EXPECT_EQ(m.Octaves, 2);
	}
	{
		auto& m = Module<Korvel::SIMDVortexFlowModule>(system, i++);
		EXPECT_EQ(m.BaseSpinSpeed, 19.0f);
		EXPECT_EQ(m.NoiseSpinVariance, 20.0f);
		EXPECT_EQ(m.PullToCenter, 21.0f);
		EXPECT_EQ(m.Frequency, 1.3f);
		ExpectNear(m.ScrollSpeed, { 0, 0, 3 });
	}
	{
		auto& m = Module<Korvel::SizeOverLifeTimeModule>(system, i++);
		EXPECT_EQ(m.SizeCurve.GetEase(), 4);
		ASSERT_EQ(m.SizeCurve.GetKeys().size(), 2u);
		EXPECT_EQ(m.SizeCurve.GetKeys()[1].first, 50000);
		ExpectNear(m.SizeCurve.GetKeys()[1].second, { 2, 3, 4 });
	}
	{
		auto& m = Module<Korvel::SphereSpawnModule>(system, i++);
		EXPECT_EQ(m.Radius, 22.0f);
		EXPECT_EQ(m.RadiusThickness, 0.75f);
		EXPECT_EQ(m.Strength, 23.0f);
		ExpectNear(m.Center, { 1, 2, 3 });
	}
	{
		auto& m = Module<Korvel::TextureSheetModule>(system, i++);
		EXPECT_EQ(m.TilesX, 4);
		EXPECT_EQ(m.TilesY, 2);
		EXPECT_EQ(m.AnimationFrameCount, 8);
		EXPECT_EQ(m.StartFrameIndex, 1);
		EXPECT_EQ(m.Mode, 2);
		EXPECT_EQ(m.FramesPerSecond, 12.0f);
		EXPECT_FALSE(m.Loop);
		EXPECT_EQ(m.FrameOverLife.GetEase(), 0);
		EXPECT_EQ(m.FrameOverLife.GetKeys(), Keys<float>({ { 0, 0.0f }, { 100000, 7.0f } }));
	}
	{
		auto& m = Module<Korvel::TurbulenceModule>(system, i++);
		EXPECT_EQ(m.Strength, 24.0f);
		EXPECT_EQ(m.Frequency, 0.05f);
		ExpectNear(m.ScrollSpeed, { 1, 0, 1 });
		EXPECT_FALSE(m.VelocityTurbulence);
	}
	{
		auto& m = Module<Korvel::VelocityOverLifeTimeModule>(system, i++);
		EXPECT_EQ(m.Strength.GetEase(), 5);
		EXPECT_EQ(m.Strength.GetKeys(), Keys<float>({ { 0, -1.0f }, { 100000, 2.0f } }));
	}
	{
		auto& m = Module<Korvel::VortexModule>(system, i++);
		ExpectNear(m.Center, { 1, 0, 0 });
		ExpectNear(m.Axis, { 0, 0, 1 });
		EXPECT_EQ(m.SpinStrength, 25.0f);
		EXPECT_EQ(m.AttractionStrength, 26.0f);
		EXPECT_EQ(m.LiftStrength, 27.0f);
		EXPECT_EQ(m.InnerRadius, 28.0f);
		EXPECT_EQ(m.OuterRadius, 29.0f);
		EXPECT_FALSE(m.UseFalloff);
	}
	{
		auto& m = Module<Korvel::WorldForceModule>(system, i++);
		EXPECT_EQ(m.ForceCurve.GetEase(), 6);
		ASSERT_EQ(m.ForceCurve.GetKeys().size(), 1u);
		ExpectNear(m.ForceCurve.GetKeys()[0].second, { 1, 2, 3 });
		EXPECT_TRUE(m.IsLocalSpace);
	}
	EXPECT_EQ(i, 37u);
}

TEST_F(ReaderTest, EmitterSettingsApplyInOrder)
{
	ParticleSystem system;
	ASSERT_TRUE(system.Load(TheData / "P_AllModules.json"));
	const Korvel::Emitter& e = *system.GetEmitters()[1];
	EXPECT_EQ(e.Name, "Settings");
	// "RenderMode" 2 leaves the file's "IsRibbon".
	EXPECT_TRUE(e.IsRibbon);
	EXPECT_EQ(e.RenderMode, static_cast<Korvel::EmitterRenderMode>(2));
	// The low 8 bits of 257.
	EXPECT_EQ(e.SimulationSpace, Korvel::SimulationSpace::Local);
	EXPECT_EQ(e.SpawnRate, 40.0f);
	EXPECT_EQ(e.RateOverDistance, 2.5f);
	EXPECT_EQ(e.Duration, 1.5f);
	EXPECT_FALSE(e.Loop);
	EXPECT_EQ(e.InheritVelocityScale, 0.25f);
	// "LocalPosition" after "Offset": its components win, "Offset"'s x stays.
	ExpectNear(e.LocalPosition, { 7, 1, 2 });
	ExpectNear(e.LocalRotation, { 10, 20, 30 });
	EXPECT_EQ(e.BlendMode, Korvel::EmitterBlendMode::Additive);
	EXPECT_TRUE(e.UseChannelMask);
	EXPECT_FALSE(e.UseSoftParticles);
	EXPECT_EQ(e.SoftParticlesSoftness, 300.0f);
	EXPECT_TRUE(e.UsePosterization);
	EXPECT_EQ(e.PosterizationSteps, 6);
	EXPECT_EQ(e.PosterizationFade, 0.75f);
	ASSERT_EQ(e.Bursts.size(), 3u);
	EXPECT_EQ(e.Bursts[0].Time, 0.5f);
	EXPECT_EQ(e.Bursts[0].Count, 12);
	EXPECT_EQ(e.Bursts[1].Time, 0.0f);
	EXPECT_EQ(e.Bursts[1].Count, 3);
	EXPECT_EQ(e.Bursts[2].Count, 0);
	EXPECT_FALSE(e.Bursts[0].Fired);
	EXPECT_TRUE(e.Modules.empty());
}

TEST_F(ReaderTest, KeysOfTheWrongKindKeepTheirDefaults)
{
	ParticleSystem system;
	ASSERT_TRUE(system.Load(Write("P_Kinds.json", R"({"Emitters": [
		{"SoftParticlesSoftness": 300, "PosterizationFade": 1, "SpawnRate": "fast", "Loop": 1, "Name": 5, "PosterizationSteps": 2.5,
		 "RenderMode": 0, "IsRibbon": true, "Offset": 3,
		 "Modules": [
			{"Type": "Gravity Module", "GravityForce": [1, 2, 3]},
			{"Type": "Gravity Module", "GravityForce": {"y": -5}},
			{"Type": "gravity module"},
			{"Type": "SIMD Curl Noise"},
			{"Strength": 3},
			{"Type": "Lifetime Module", "LifeTime": {"Min": "long", "Max": 4}},
			{"Type": "Drag Module", "DragCoefficient": true, "DragCurve": {"Ease": 2.5, "Keys": [{"Time": 0}, {"Value": 1}, {"Time": 5, "Value": 2}]}},
			{"Type": "Color Over Life Module", "ColorCurve": {"Keys": [{"Time": 0, "Value": 7}]}}
		]}]})")));
	ASSERT_EQ(system.GetEmitters().size(), 1u);
	const Korvel::Emitter& e = *system.GetEmitters()[0];
	// Integer literals are no doubles; the others are of the wrong kind.
	EXPECT_EQ(e.SoftParticlesSoftness, 250.0f);
	EXPECT_EQ(e.PosterizationFade, 0.5f);
	EXPECT_EQ(e.SpawnRate, 10.0f);
	EXPECT_TRUE(e.Loop);
	EXPECT_EQ(e.Name, "TempName");
	EXPECT_EQ(e.PosterizationSteps, 4);
	// "RenderMode" 0 after "IsRibbon": not a ribbon.
	EXPECT_FALSE(e.IsRibbon);
	ExpectNear(e.LocalPosition, {});

	// Two gravities (both run, in file order), then the lifetime, drag and colour;
	// the misspelt, unknown and untyped entries are skipped.
	ASSERT_EQ(e.Modules.size(), 5u);
	ExpectNear(Module<Korvel::GravityModule>(system, 0).GravityForce, { 0, -981, 0 });
	ExpectNear(Module<Korvel::GravityModule>(system, 1).GravityForce, { 0, -5, 0 });
	EXPECT_NE(e.Modules[0], e.Modules[1]);
	auto& lifetime = Module<Korvel::LifeTimeModule>(system, 2);
	EXPECT_EQ(lifetime.LifeTime.Min, 0.0f);
	EXPECT_EQ(lifetime.LifeTime.Max, 4.0f);
	auto& drag = Module<Korvel::DragModule>(system, 3);
	EXPECT_EQ(drag.DragCoefficient, 1.0f);
	EXPECT_EQ(drag.DragCurve.GetEase(), 0);
	EXPECT_EQ(drag.DragCurve.GetKeys(), Keys<float>({ { 5, 2.0f } }));
	// A vector key whose value is no object is not a key.
	EXPECT_FALSE(Module<Korvel::ColorOverLifeModule>(system, 4).ColorCurve.HasKeys());
}

TEST_F(ReaderTest, FilesWithoutEmittersLoadEmpty)
{
	for (const char* text : { R"({})", R"({"Emitters": 4})", R"([1, 2])", R"({"Emitters": []})" })
	{
		ParticleSystem system;
		system.GetEmitters().push_back(std::make_shared<Korvel::Emitter>());
		EXPECT_TRUE(system.Load(Write("P_Empty.json", text))) << text;
		EXPECT_TRUE(system.GetEmitters().empty()) << text;
	}
}

// A file that is not JSON, or that has a value of the wrong kind where the
// format allows only one, is refused with one line naming the file and the
// place; the system keeps what it had.
// A file whose bursts ask for more particles than a system holds loads,
// saying so in one line; the bound itself applies as the system runs.
TEST_F(ReaderTest, BurstsPastTheSystemsBoundAreToldInALine)
{
	ParticleSystem system;
	bool loaded = false;
	const std::string printed = LoadCapturing(system, Write("P_Flood.json", R"({"Emitters": [
		{"SpawnRate": 0, "Bursts": [{"Time": 0, "Count": 200000}, {"Time": 1, "Count": 2}]},
		{"SpawnRate": 0, "Bursts": [{"Time": 0, "Count": 200000}]}]})"), loaded);
	EXPECT_TRUE(loaded);
	EXPECT_EQ(printed, "Particle system P_Flood.json: its bursts add up to 400002 particles, more than the 262144 one system holds; "
		"births past that are dropped\n");
	EXPECT_EQ(system.GetEmitters().size(), 2u);
	const std::string quiet = LoadCapturing(system, Write("P_Fits.json", R"({"Emitters": [{"Bursts": [{"Time": 0, "Count": 262144}]}]})"), loaded);
	EXPECT_TRUE(loaded);
	EXPECT_EQ(quiet, "");
}

// Every emitter costs its first pool in the template and each copy, so a
// file of many small emitters keeps only as many as one system holds.
TEST_F(ReaderTest, EmittersPastTheSystemsBoundAreToldInALineAndLeftOut)
{
	std::string many = R"({"Emitters": [{"Name": "First"})";
	for (size_t i = 1; i < ParticleSystem::MaxEmitters + 44; ++i)
		many += ",{}";
	ParticleSystem system;
	bool loaded = false;
	const std::string printed = LoadCapturing(system, Write("P_Crowd.json", many + "]}"), loaded);
	EXPECT_TRUE(loaded);
	EXPECT_EQ(printed, "Particle system P_Crowd.json: 300 emitters, more than the 256 one system holds; the first 256 are kept\n");
	ASSERT_EQ(system.GetEmitters().size(), ParticleSystem::MaxEmitters);
	EXPECT_EQ(system.GetEmitters()[0]->Name, "First");
	// A fault past the bound still refuses the file.
	const std::string refused = LoadCapturing(system, Write("P_Crowd.json", many + R"(, 5]})"), loaded);
	EXPECT_FALSE(loaded);
	EXPECT_NE(refused.find("emitter 300"), std::string::npos) << refused;
}

TEST_F(ReaderTest, MalformedFilesAreRefusedWithALineAndChangeNothing)
{
	struct Case
	{
		const char* what;
		const char* text;
		const char* mentions;
	};
	const Case cases[] = {
		{ "not JSON", R"({"Emitters": [)", "not valid JSON" },
		{ "emitter no object", R"({"Emitters": [{"Name": "A"}, 3]})", "emitter 1" },
		{ "module no object", R"({"Emitters": [{"Modules": ["Gravity Module"]}]})", "module 0" },
		{ "type no string", R"({"Emitters": [{"Modules": [{"Type": 4}]}]})", "\"Type\"" },
		{ "key time a fraction", R"({"Emitters": [{"Modules": [{"Type": "Rotation Over Life Module", "Rotation": {"Keys": [{"Time": 0.5, "Value": 1}]}}]}]})", "\"Time\"" },
		{ "key no object", R"({"Emitters": [{"Modules": [{"Type": "Drag Module", "DragCurve": {"Keys": [3]}}]}]})", "key 0" },
		{ "float key value text", R"({"Emitters": [{"Modules": [{"Type": "Drag Module", "DragCurve": {"Keys": [{"Time": 0, "Value": "x"}]}}]}]})", "\"Value\"" },
		{ "vector key component text", R"({"Emitters": [{"Modules": [{"Type": "Size Over Life Module", "SizeCurve": {"Keys": [{"Time": 0, "Value": {"x": "1"}}]}}]}]})", "\"x\"" },
		{ "vector component bool", R"({"Emitters": [{"Modules": [{"Type": "Box Spawn Module", "Size": {"x": 1, "y": true}}]}]})", "\"Size\"" },
		{ "range component text", R"({"Emitters": [{"Modules": [{"Type": "Initial Size Module", "Size": {"Min": {"z": "big"}}}]}]})", "\"Min\"" },
		{ "burst count a fraction", R"({"Emitters": [{"Bursts": [{"Time": 0, "Count": 1.5}]}]})", "\"Count\"" },
		{ "burst time text", R"({"Emitters": [{"Bursts": [{"Time": "now"}]}]})", "\"Time\"" },
		{ "burst no object", R"({"Emitters": [{"Bursts": [5]}]})", "burst 0" },
		{ "offset component text", R"({"Emitters": [{"Offset": {"x": "1"}}]})", "\"Offset\"" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		ParticleSystem system;
		ASSERT_TRUE(system.Load(TheData / "P_Smoke.json"));
		const std::shared_ptr<Korvel::Emitter> before = system.GetEmitters()[0];
		bool loaded = true;
		const std::string printed = LoadCapturing(system, Write("P_Broken.json", c.text), loaded);
		EXPECT_FALSE(loaded);
		EXPECT_NE(printed.find("P_Broken.json"), std::string::npos) << printed;
		EXPECT_NE(printed.find(c.mentions), std::string::npos) << printed;
		EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
		ASSERT_EQ(system.GetEmitters().size(), 1u);
		EXPECT_EQ(system.GetEmitters()[0], before);
	}

	ParticleSystem system;
	bool loaded = true;
	const std::string printed = LoadCapturing(system, myFolder.Root() / "P_Missing.json", loaded);
	EXPECT_FALSE(loaded);
	EXPECT_NE(printed.find("P_Missing.json"), std::string::npos);
}

// The visits no engine module uses today, for module types to come.
TEST(DeserializationVisitor, ReadsIdentifiersMatricesQuaternionsMaterialsAndArrays)
{
	Korvel::JsonDocument document;
	ASSERT_TRUE(document.Parse(R"({
		"Id": "0000-00ff-10", "BadId": "zz",
		"Matrix": [1, 2, "x", 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17],
		"Turn": {"x": 0.5, "w": 0.25},
		"Materials": [{"Name": "M_One"}, {"NoName": 1}, 7, {"Name": "M_Two"}],
		"Label": "hello", "Flag": true, "Count": 7, "Scale": 2,
		"Points": [{"Count": 1}, {"Count": 2}, 3],
		"Mesh": "SM_Nowhere"
	})"));
	Korvel::DeserializationVisitor visitor(document.GetRoot());

	uint64_t id = 0, bad = 5;
	visitor.Visit("Id", id);
	visitor.Visit("BadId", bad);
	EXPECT_EQ(id, 0xff10u);
	EXPECT_EQ(bad, 0u);

	float matrix[16];
	for (float& value : matrix)
		value = -1.0f;
	visitor.Visit("Matrix", matrix);
	EXPECT_EQ(matrix[0], 1.0f);
	EXPECT_EQ(matrix[2], -1.0f);
	EXPECT_EQ(matrix[15], 16.0f);

	CommonUtilities::Quaternion<float> turn;
	visitor.Visit("Turn", turn);
	EXPECT_EQ(turn.x, 0.5f);
	EXPECT_EQ(turn.w, 0.25f);
	EXPECT_EQ(turn.y, 0.0f);

	std::vector<std::shared_ptr<Korvel::MaterialAsset>> materials(3);
	visitor.Visit("Materials", materials);
	EXPECT_EQ(materials.size(), 2u);

	std::string label, missing = "kept";
	bool flag = false;
	int32_t count = 0;
	float scale = 0.0f;
	visitor.Visit("Label", label);
	visitor.Visit("Missing", missing);
	visitor.Visit("Flag", flag);
	visitor.Visit("Count", count);
	visitor.Visit("Scale", scale);
	EXPECT_EQ(label, "hello");
	EXPECT_EQ(missing, "kept");
	EXPECT_TRUE(flag);
	EXPECT_EQ(count, 7);
	EXPECT_EQ(scale, 2.0f);

	// Arrays: each element becomes the current value in turn.
	size_t size = 0;
	EXPECT_FALSE(visitor.BeginArray("Label", size));
	ASSERT_TRUE(visitor.BeginArray("Points", size));
	EXPECT_EQ(size, 3u);
	std::vector<int32_t> counts;
	for (size_t i = 0; i < size + 1; ++i)
	{
		int32_t value = -1;
		visitor.Element(i);
		visitor.Visit("Count", value);
		visitor.EndElement();
		counts.push_back(value);
	}
	visitor.EndArray();
	EXPECT_EQ(counts, (std::vector<int32_t>{ 1, 2, -1, -1 }));
	// Back at the object.
	visitor.Visit("Count", count);
	EXPECT_EQ(count, 7);

	// A mesh name without such an asset leaves no mesh.
	std::shared_ptr<Korvel::MeshAsset> mesh;
	visitor.VisitAsset("Mesh", mesh);
	EXPECT_EQ(mesh, nullptr);
	EXPECT_TRUE(visitor.GetError().empty());
}
