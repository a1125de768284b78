// Texture and shader assets through the real renderer on Mesa offscreen.
#include "AssetTestSupport.h"
#include "../rendering/Support/RendererFixture.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
	using Korvel::AssetRegistry;
	using Korvel::ShaderAsset;
	using Korvel::TextureAsset;

	class RenderedAssetTest : public KorvelTest::RendererFixture<320, 240>
	{
	protected:
		void SetUp() override
		{
			RendererFixture::SetUp();
			myRegistry.RegisterAssetType<TextureAsset>({".dds"});
			myRegistry.RegisterAssetType<ShaderAsset>({".hlsl"});
		}

		AssetRegistry myRegistry;
	};

	TEST_F(RenderedAssetTest, DefaultTexturesOfTheAssetFolderLoad)
	{
		Korvel::SetAssetRoot(KORVEL_SOURCE_DIR "/Assets");
		myRegistry.ScanAssetRoot();
		for (const char* name : {"T_Default_C", "T_Default_FX", "T_Default_M", "T_Default_N"})
		{
			const auto texture = myRegistry.GetAsset<TextureAsset>(name);
			ASSERT_TRUE(texture) << name;
			EXPECT_TRUE(texture->GetTexture().myShaderResourceView) << name;
			EXPECT_EQ(texture->GetTexture().myViewport.width, 4.0f) << name;
		}
		const auto cube = myRegistry.GetAsset<TextureAsset>("T_CM_Default");
		ASSERT_TRUE(cube);
		EXPECT_TRUE(cube->GetTexture().myShaderResourceView);

		// The name is found in any case, but the "T_" rule is case-sensitive.
		EXPECT_FALSE(myRegistry.GetAsset<TextureAsset>("t_default_c"));
		Korvel::SetAssetRoot("");
	}

	TEST_F(RenderedAssetTest, AFailedTextureReloadKeepsTheTexture)
	{
		KorvelTest::TempAssetFolder folder;
		const std::filesystem::path source = KORVEL_SOURCE_DIR "/Assets/EngineAssets/Textures/T_Default_N.dds";
		std::filesystem::copy_file(source, folder.Root() / "T_Rock_N.dds");
		myRegistry.ScanAssetRoot();

		const auto rock = myRegistry.GetAsset<TextureAsset>("T_Rock_N");
		ASSERT_TRUE(rock);
		const auto view = rock->GetTexture().myShaderResourceView;
		ASSERT_TRUE(view);

		folder.Write("T_Rock_N.dds", "DDS truncated");
		EXPECT_FALSE(myRegistry.Reload("T_Rock_N"));
		EXPECT_EQ(rock->GetTexture().myShaderResourceView, view);

		std::filesystem::copy_file(source, folder.Root() / "T_Rock_N.dds", std::filesystem::copy_options::overwrite_existing);
		EXPECT_TRUE(myRegistry.Reload("T_Rock_N"));
		EXPECT_TRUE(rock->GetTexture().myShaderResourceView);
		EXPECT_NE(rock->GetTexture().myShaderResourceView, view);
	}

	TEST_F(RenderedAssetTest, ShaderSuffixChoosesTheStageAndIsCaseSensitive)
	{
		KorvelTest::TempAssetFolder folder;
		const char* pixel = "float4 main(float4 aPosition : SV_POSITION) : SV_TARGET { return float4(1, 0, 0, 1); }\n";
		folder.Write("Bloom_PS.hlsl", pixel);
		folder.Write("Other_PS.hlsl", pixel);
		folder.Write("Broken_VS.hlsl", "this is not HLSL");
		myRegistry.ScanAssetRoot();

		EXPECT_FALSE(myRegistry.GetAsset<ShaderAsset>("Other_ps"));
		const auto bloom = myRegistry.GetAsset<ShaderAsset>("Bloom_PS");
		ASSERT_TRUE(bloom);
		EXPECT_EQ(bloom->GetShader().myStage, Korvel::ShaderStage::Pixel);
		EXPECT_GT(bloom->GetShader().GetBytecodeSize(), 0u);
		EXPECT_FALSE(myRegistry.GetAsset<ShaderAsset>("Broken_VS"));

		// A reload that does not compile keeps the compiled shader.
		const auto bytecode = bloom->GetShader().myBytecode;
		folder.Write("Bloom_PS.hlsl", "float4 main( : SV_TARGET");
		EXPECT_FALSE(myRegistry.Reload("Bloom_PS"));
		EXPECT_EQ(bloom->GetShader().myBytecode, bytecode);
	}

	TEST(TextureAssetWithoutRenderer, IsRefused)
	{
		ASSERT_EQ(Korvel::Renderer::Get(), nullptr);
		TextureAsset texture;
		texture.SetName("T_Default_C");
		EXPECT_FALSE(texture.Load(KORVEL_SOURCE_DIR "/Assets/EngineAssets/Textures/T_Default_C.dds"));
	}
}
