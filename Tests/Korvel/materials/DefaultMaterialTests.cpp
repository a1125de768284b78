// The default materials of the asset folder build their pipelines from the
// engine's shaders and get the parameters and textures they name.
#include "MaterialTestSupport.h"

namespace
{
	using namespace KorvelTest;
	using Korvel::Material;
	using Korvel::MaterialAsset;
	using Korvel::MaterialDomain;

	using DefaultMaterialTest = MaterialTest;

	TEST_F(DefaultMaterialTest, EveryDefaultMaterialBuildsItsPipeline)
	{
		// The engine's material folder is copied into the temporary asset root so these tests load
		// the shipped files. The copy is recursive, but the loop below walks only the top level,
		// so only files directly in Materials are registered with the manager.
		const std::filesystem::path materials = myFolder.Root() / "EngineAssets/Materials";
		std::filesystem::create_directories(materials);
		std::filesystem::copy(KORVEL_SOURCE_DIR "/Assets/EngineAssets/Materials", materials, std::filesystem::copy_options::recursive);
		for (const auto& entry : std::filesystem::directory_iterator(materials))
		{
			Manager().GetRegistry().RegisterFile(entry.path());
		}
		// Each row names one shipped material and what its build must show. myTopology is the raw
		// pipeline code, myGeometryStage says whether a geometry shader is bound, and myParameters
		// says whether a material buffer was reflected.
		struct Case
		{
			const char* myName;
			MaterialDomain myDomain;
			uint8_t myTopology;
			bool myGeometryStage;
			bool myParameters;
			const char* myAlbedo; // "" when the material samples no albedo
		};
		const Case cases[] = {
			{ "M_Deferred_Default", MaterialDomain::Deferred, 4, false, true, "T_Default_C" },
			{ "M_Forward_Default", MaterialDomain::Forward, 4, false, true, "T_Default_C" },
			{ "M_Default_Skybox", MaterialDomain::Deferred, 4, false, false, "" },
			{ "M_DefaultParticle", MaterialDomain::Particle, 1, true, true, "T_Default_C" },
			{ "M_DefaultSprite", MaterialDomain::Sprite, 1, true, true, "T_Default_C" },
		};
		// Stdout is captured across every load in the loop, so any diagnostic printed while these
		// pipelines are built fails the empty-output check after it.
		testing::internal::CaptureStdout();
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.myName);
			const auto material = Manager().GetAsset<MaterialAsset>(c.myName);
			ASSERT_TRUE(material);
			const Material& m = material->GetMaterial();
			EXPECT_EQ(m.GetPipelineState().myName, c.myName) << "the pipeline was built";
			EXPECT_EQ(m.GetDomain(), c.myDomain);
			EXPECT_EQ(m.GetPipelineState().myTopology, c.myTopology);
			EXPECT_TRUE(m.GetPipelineState().myVertexShader);
			EXPECT_TRUE(m.GetPipelineState().myPixelShader);
			EXPECT_EQ(m.GetPipelineState().myGeometryShader != nullptr, c.myGeometryStage);
			EXPECT_EQ(m.HasParameters(), c.myParameters);
			// The skybox row reflects no parameters, so no buffer register is checked for it.
			if (c.myParameters)
			{
				EXPECT_EQ(m.GetMaterialBufferRegister(), 3) << "the Material Buffer's register";
			}
			const auto albedo = m.GetTexture("AlbedoTexture");
			// A missing texture is compared as "", so the skybox row passes only when no albedo is
			// bound at all.
			EXPECT_EQ(albedo ? albedo->GetName() : "", c.myAlbedo);
		}
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(output, "") << "no diagnostics for the engine's own materials";

		// The default material is compared by pointer, so the manager must hand back the same
		// shared asset it gives for M_Deferred_Default.
		EXPECT_EQ(Manager().GetDefaultMaterial(), Manager().GetAsset<MaterialAsset>("M_Deferred_Default"));
		ASSERT_TRUE(Manager().GetDefaultSkyboxMaterial());
		const auto defaultMaterial = Manager().GetDefaultMaterial();
		const Material& deferred = defaultMaterial->GetMaterial();
		EXPECT_EQ(deferred.GetTexture("NormalTexture"), Texture("T_Default_N"));
		EXPECT_EQ(deferred.GetTexture("MaterialTexture"), Texture("T_Default_M"));
		Vec4 tint;
		ASSERT_TRUE(deferred.GetParameterValue("AlbedoTint", tint));
		ExpectVec(tint, { 1.0f, 1.0f, 1.0f, 1.0f });

		// The sprite material is what UI sprites copy.
		auto sprite = std::make_shared<Korvel::MaterialInstanceAsset>();
		// The instance's "Texture" key lands in the base material's AlbedoTexture slot, and its
		// "Tint" setting is written at block offset 0, as the checks below show.
		const auto record = Parse(R"({"BaseMaterial": "M_DefaultSprite", "Texture": "T_Default_N", "Material": {"Settings": {"Tint": [1, 0, 0, 1]}}})");
		ASSERT_TRUE(sprite->LoadFromJson("MI_Sprite", record.GetRoot()));
		EXPECT_EQ(sprite->GetMaterial().GetDomain(), MaterialDomain::Sprite);
		EXPECT_EQ(sprite->GetMaterial().GetTexture("AlbedoTexture"), Texture("T_Default_N"));
		ExpectVec(BlockValue<Vec4>(sprite->GetMaterial(), 0), { 1.0f, 0.0f, 0.0f, 1.0f });
	}
}
