// Texture and shader assets through the real renderer on Mesa offscreen.
#include "AssetTestSupport.h"
#include "../rendering/Support/RendererFixture.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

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
			// Only the two asset types these tests load are registered, each by its extension.
			myRegistry.RegisterAssetType<TextureAsset>({".dds"});
			myRegistry.RegisterAssetType<ShaderAsset>({".hlsl"});
		}

		AssetRegistry myRegistry;
	};

	TEST_F(RenderedAssetTest, DefaultTexturesOfTheAssetFolderLoad)
	{
		// Scans the repository itself. The root is set back to empty at the end, so later scans do
		// not read it.
		Korvel::SetAssetRoot(KORVEL_SOURCE_DIR "/Assets");
		myRegistry.ScanAssetRoot();
		for (const char* name : {"T_Default_C", "T_Default_FX", "T_Default_M", "T_Default_N"})
		{
			const auto texture = myRegistry.GetAsset<TextureAsset>(name);
			ASSERT_TRUE(texture) << name;
			EXPECT_TRUE(texture->GetTexture().myShaderResourceView) << name;
			// Each default texture is 4 pixels wide, as read from the viewport the loader fills.
			EXPECT_EQ(texture->GetTexture().myViewport.width, 4.0f) << name;
		}
		// A cube map loads through the same type and also gets a view.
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
		// Copied under a T_ name, so the texture rule accepts it.
		std::filesystem::copy_file(source, folder.Root() / "T_Rock_N.dds");
		myRegistry.ScanAssetRoot();

		const auto rock = myRegistry.GetAsset<TextureAsset>("T_Rock_N");
		ASSERT_TRUE(rock);
		const auto view = rock->GetTexture().myShaderResourceView;
		ASSERT_TRUE(view);

		// A short text in place of the image, so the reload fails and the old view must stay.
		folder.Write("T_Rock_N.dds", "DDS truncated");
		EXPECT_FALSE(myRegistry.Reload("T_Rock_N"));
		EXPECT_EQ(rock->GetTexture().myShaderResourceView, view);

		// overwrite_existing is needed because the broken file is still there; plain copy_file
		// would throw.
		std::filesystem::copy_file(source, folder.Root() / "T_Rock_N.dds", std::filesystem::copy_options::overwrite_existing);
		EXPECT_TRUE(myRegistry.Reload("T_Rock_N"));
		EXPECT_TRUE(rock->GetTexture().myShaderResourceView);
		// A view other than the old one shows that the texture was rebuilt.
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

		// Asked for with a lowercase suffix, no shader is found, although Other_PS.hlsl exists.
		EXPECT_FALSE(myRegistry.GetAsset<ShaderAsset>("Other_ps"));
		const auto bloom = myRegistry.GetAsset<ShaderAsset>("Bloom_PS");
		ASSERT_TRUE(bloom);
		// The stage comes from the _PS suffix.
		EXPECT_EQ(bloom->GetShader().myStage, Korvel::ShaderStage::Pixel);
		EXPECT_GT(bloom->GetShader().GetBytecodeSize(), 0u);
		// A file that does not compile at scan time gives no asset.
		EXPECT_FALSE(myRegistry.GetAsset<ShaderAsset>("Broken_VS"));

		// A reload that does not compile keeps the compiled shader.
		const auto bytecode = bloom->GetShader().myBytecode;
		folder.Write("Bloom_PS.hlsl", "float4 main( : SV_TARGET");
		EXPECT_FALSE(myRegistry.Reload("Bloom_PS"));
		EXPECT_EQ(bloom->GetShader().myBytecode, bytecode);
	}

	// Replaces the first occurrence only: Replaced("a b a", "a", "c") gives "c b a". A missing
	// aFrom is reported as a test failure and the text comes back unchanged, so an edit that no
	// longer matches the shader source is noticed.
	std::string Replaced(std::string aText, std::string_view aFrom, std::string_view aTo)
	{
		const size_t at = aText.find(aFrom);
		EXPECT_NE(at, std::string::npos) << aFrom;
		return at == std::string::npos ? aText : aText.replace(at, aFrom.size(), aTo);
	}

	// Edits saved while the game runs, reloaded as the asset manager does:
	// text that crashes glslang's HLSL front end (a float1 passed to mul with
	// a float3x3) is refused with one line naming the file and the shader is
	// kept, as for text that does not compile or includes itself (directly or
	// through another file; refused at once, not after the compile program's
	// time limit); a valid edit then reloads.
	TEST_F(RenderedAssetTest, AShaderEditThatCrashesTheCompilerKeepsTheShader)
	{
		KorvelTest::TempAssetFolder folder;
		// The whole shader tree is copied, so Sprite_PS's includes resolve beside it.
		std::filesystem::copy(KORVEL_SOURCE_DIR "/Assets/Shaders", folder.Root() / "Shaders", std::filesystem::copy_options::recursive);
		myRegistry.ScanAssetRoot();
		const auto sprite = myRegistry.GetAsset<ShaderAsset>("Sprite_PS");
		ASSERT_TRUE(sprite);
		const std::filesystem::path relative = "Shaders/Materials/Sprite_PS.hlsl";
		const std::string path = (folder.Root() / relative).string();
		std::ifstream file(path, std::ios::binary);
		const std::string good(std::istreambuf_iterator<char>(file), {});
		// Must match a line of Sprite_PS.hlsl exactly, since the edits are built by replacing it.
		const std::string body = "\treturn AlbedoTexture.Sample(LinearClamp, aInput.UV) * Tint;";
		// Used by the second cycle case: Sprite_PS includes SpriteLoop, which includes Sprite_PS.
		folder.Write("Shaders/Materials/SpriteLoop.hlsli", "#include \"Sprite_PS.hlsl\"\n");

		struct Edit
		{
			const char* myWhat;
			std::string myText;
			bool myReloads;
			std::string myLine;
		};
		const Edit edits[] = {
			{ "crashes the compiler",
				Replaced(Replaced(good, "float4 main(", "float4x4 M;\nfloat4 main("), body,
					"\tfloat1 t = aInput.Position.x; float3 r = mul(t, (float3x3)M);\n" + body),
				false, "Could not reload \"Sprite_PS\" from " + path + ": the shader compiler crashed on it" },
			{ "does not compile", Replaced(good, body, "\treturn Tint"), false, "Could not reload \"Sprite_PS\" from " + path + ": it does not compile: " },
			{ "includes itself", "#include \"Sprite_PS.hlsl\"\n" + good, false,
				"Could not reload \"Sprite_PS\" from " + path + ": it does not compile: " + path + ": error: include cycle: Sprite_PS.hlsl -> Sprite_PS.hlsl;" },
			{ "includes a file that includes it", "#include \"SpriteLoop.hlsli\"\n" + good, false,
				"Could not reload \"Sprite_PS\" from " + path +
					": it does not compile: " + path + ": error: include cycle: Sprite_PS.hlsl -> SpriteLoop.hlsli -> Sprite_PS.hlsl;" },
			{ "compiles", Replaced(good, body, "\treturn AlbedoTexture.Sample(LinearClamp, aInput.UV) * Tint * 0.5f;"), true, "Reloaded \"Sprite_PS\" from " + path },
		};
		for (const Edit& edit : edits)
		{
			SCOPED_TRACE(edit.myWhat);
			// Taken for each edit, so the compiling edit is compared with the bytecode just before
			// it.
			const auto before = sprite->GetShader().myBytecode;
			folder.Write(relative, edit.myText);
			testing::internal::CaptureStdout();
			const bool reloaded = myRegistry.Reload("Sprite_PS");
			const std::string printed = testing::internal::GetCapturedStdout();
			EXPECT_EQ(reloaded, edit.myReloads) << printed;
			EXPECT_THAT(printed, testing::HasSubstr(edit.myLine));
			// One newline in all: every edit, success or failure, prints a single line.
			EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
			if (edit.myReloads)
			{
				EXPECT_NE(sprite->GetShader().myBytecode, before);
				// Both the pointer and the bytes differ, since the 0.5 factor changes the compiled
				// code.
				EXPECT_NE(*sprite->GetShader().myBytecode, *before);
			}
			else
			{
				EXPECT_EQ(sprite->GetShader().myBytecode, before);
				EXPECT_THAT(printed, testing::HasSubstr(path));
			}
		}
	}

	TEST(TextureAssetWithoutRenderer, IsRefused)
	{
		// There is no fixture here, so no renderer exists, and the load must fail.
		ASSERT_EQ(Korvel::Renderer::Get(), nullptr);
		TextureAsset texture;
		texture.SetName("T_Default_C");
		EXPECT_FALSE(texture.Load(KORVEL_SOURCE_DIR "/Assets/EngineAssets/Textures/T_Default_C.dds"));
	}
}
