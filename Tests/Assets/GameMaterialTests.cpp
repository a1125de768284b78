// The game's materials and textures through the real renderer on Mesa
// offscreen: every material builds its pipeline from the engine's shaders
// with the textures it names, and the knight's takes its alert tint.
#include "../Korvel/materials/MaterialTestSupport.h"

#include <Korvel/rendering/DDSFormat.h>

#include <fstream>
#include <iterator>
#include <set>

namespace
{
	using namespace KorvelTest;

	class GameMaterials : public MaterialTest
	{
	protected:
		// The game's materials and textures beside the engine's shaders and
		// default textures in the test's folder.
		std::set<std::string> CopyGameFiles()
		{
			std::set<std::string> names;
			for (const char* folder : { "Materials", "Textures" })
			{
				const std::filesystem::path target = myFolder.Root() / folder;
				std::filesystem::copy(std::filesystem::path(KORVEL_SOURCE_DIR "/Assets") / folder, target, std::filesystem::copy_options::recursive);
				for (const auto& entry : std::filesystem::directory_iterator(target))
				{
					Manager().GetRegistry().RegisterFile(entry.path());
					if (std::string(folder) == "Materials")
						names.insert(entry.path().stem().string());
				}
			}
			return names;
		}
	};

	TEST_F(GameMaterials, EveryMaterialBuildsItsPipelineWithItsOwnTextures)
	{
		const std::set<std::string> materials = CopyGameFiles();
		EXPECT_GE(materials.size(), 12u);
		testing::internal::CaptureStdout();
		for (const std::string& name : materials)
		{
			SCOPED_TRACE(name);
			const auto material = Manager().GetAsset<Korvel::MaterialAsset>(name);
			ASSERT_TRUE(material);
			const Korvel::Material& m = material->GetMaterial();
			EXPECT_EQ(m.GetPipelineState().myName, name) << "the pipeline was built";
			EXPECT_TRUE(m.HasParameters());
			const auto albedo = m.GetTexture("AlbedoTexture");
			ASSERT_TRUE(albedo);
			EXPECT_NE(albedo->GetName(), "T_Default_C") << "its own colour texture was found";
			EXPECT_GT(albedo->GetTexture().myViewport.width, 4.0f);
		}
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no diagnostics";
	}

	TEST_F(GameMaterials, TheKnightsMaterialTakesItsAlertTint)
	{
		CopyGameFiles();
		const auto knight = Manager().GetAsset<Korvel::MaterialAsset>("M_LivingArmor");
		ASSERT_TRUE(knight);
		Korvel::Material& m = knight->GetMaterial();
		// The enemy code looks the parameter up by name and sets it as a float.
		ASSERT_TRUE(m.HasParameter("AlertState"));
		float alert = -1.0f;
		ASSERT_TRUE(m.GetParameterValue("AlertState", alert));
		EXPECT_EQ(alert, 0.0f);
		EXPECT_TRUE(m.SetParameter("AlertState", 1.0f));
		ASSERT_TRUE(m.GetParameterValue("AlertState", alert));
		EXPECT_EQ(alert, 1.0f);
		const auto glow = m.GetTexture("EffectsTexture");
		ASSERT_TRUE(glow);
		EXPECT_EQ(glow->GetName(), "T_LivingArmor_FX");
		// The other materials carry no alert tint.
		EXPECT_FALSE(Manager().GetAsset<Korvel::MaterialAsset>("M_Player")->GetMaterial().HasParameter("AlertState"));
	}

	TEST(GameTextures, EveryTextureHasItsFullMipChain)
	{
		size_t count = 0;
		for (const auto& entry : std::filesystem::directory_iterator(KORVEL_SOURCE_DIR "/Assets/Textures"))
		{
			SCOPED_TRACE(entry.path().filename().string());
			std::ifstream file(entry.path(), std::ios::binary);
			const std::string bytes(std::istreambuf_iterator<char>(file), {});
			Korvel::DDSTextureDesc desc;
			ASSERT_EQ(Korvel::ParseDDSTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), desc), Korvel::DDSResult::Ok);
			EXPECT_EQ(desc.myWidth, desc.myHeight);
			EXPECT_LE(desc.myWidth, 256u);
			uint32_t mips = 1;
			for (uint32_t size = desc.myWidth; size > 1; size /= 2)
				++mips;
			EXPECT_EQ(desc.myMipCount, mips);
			// Colour in sRGB, the rest linear.
			const bool colour = entry.path().stem().string().ends_with("_C");
			EXPECT_EQ(desc.myFormat, colour ? 29u : 28u);
			++count;
		}
		EXPECT_GE(count, 25u);
	}
}
