// Start-up over a copy of the built-in shaders with one of them missing or
// broken: a shader a fixed pipeline state needs stops start-up with lines
// naming the shader and the state; one no state needs is only reported.
// Over such a copy, too: fixed pipeline states follow a reload of their
// shaders.
#include "../Support/RendererStartup.h"

#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/TextMesh.h>

#include <Platform/Graphics/GLExecutor.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <random>

using namespace Korvel;
namespace fs = std::filesystem;

namespace
{
	struct StartupCase
	{
		const char* what;
		const char* file;     // below the copied asset root
		const char* contents; // null: the file is removed
		bool started;
		std::vector<std::string> lines;
	};

	const StartupCase StartupCases[] = {
		{"MissingPixelShader", "Shaders/Engine/Bloom_PS.hlsl", nullptr, false,
			{"Renderer: shader 'Bloom_PS' is missing or did not compile\n",
				"Renderer: cannot create the pipeline state 'BloomPSO': shader 'Bloom_PS' is missing or did not compile\n"}},
		{"PixelShaderThatDoesNotCompile", "Shaders/Engine/Resample_PS.hlsl", "float4 main( : SV_TARGET {", false,
			{"Renderer: shader 'Resample_PS' is missing or did not compile\n",
				"Renderer: cannot create the pipeline state 'ResamplePSO': shader 'Resample_PS' is missing or did not compile\n"}},
		{"MissingGeometryShader", "Shaders/Engine/Shadow_GS.hlsl", nullptr, false,
			{"Renderer: cannot create the pipeline state 'ShadowPSO': shader 'Shadow_GS' is missing or did not compile\n"}},
		// Every full-screen state's vertex shader includes it.
		{"MissingSharedInclude", "Shaders/HLSLI/FullScreen.hlsli", nullptr, false,
			{"Renderer: shader 'FullTexture_VS' is missing or did not compile\n",
				"Renderer: cannot create the pipeline state 'DeferredAmbientLightPSO': shader 'FullTexture_VS' is missing or did not compile\n"}},
		// No fixed pipeline state needs it: its place stays empty and start-up goes on.
		{"MissingShaderNoStateNeeds", "Shaders/Engine/ID_PS.hlsl", nullptr, true,
			{"Renderer: shader 'ID_PS' is missing or did not compile\n"}},
	};

	void PrintTo(const StartupCase& aCase, std::ostream* aOut) { *aOut << aCase.what; }

	// Starts the asset manager over aRoot and the renderer on aWindow; what
	// start-up printed.
	std::string StartRenderer(SDL_Window* aWindow, const fs::path& aRoot, bool& aStarted)
	{
		KorvelTest::StartAssetManager(aRoot);
		Renderer::Create();
		testing::internal::CaptureStdout();
		aStarted = Renderer::Get()->Init(aWindow);
		fflush(stdout);
		return testing::internal::GetCapturedStdout();
	}

	// A new folder under the temporary folder holding copies of aFolders of
	// the repository's asset folder.
	fs::path CopyAssets(const std::string& aPrefix, std::initializer_list<const char*> aFolders)
	{
		std::random_device random;
		const fs::path root = fs::temp_directory_path() / (aPrefix + std::to_string(random()) + std::to_string(random()));
		for (const char* folder : aFolders)
		{
			fs::create_directories(root / folder);
			fs::copy(KorvelTest::RepositoryAssets / folder, root / folder, fs::copy_options::recursive);
		}
		return root;
	}

	class StartupFailureTest : public ::testing::TestWithParam<StartupCase>
	{
	protected:
		void SetUp() override
		{
			myRoot = CopyAssets("korvel-startup-", {"Shaders"});
		}

		void TearDown() override
		{
			std::error_code error;
			fs::remove_all(myRoot, error);
		}

		fs::path myRoot;
	};
}

TEST_P(StartupFailureTest, ReportsTheShaderAndStopsOnlyWhenAStateNeedsIt)
{
	const StartupCase& c = GetParam();
	const fs::path file = myRoot / c.file;
	ASSERT_TRUE(fs::exists(file)) << file;
	if (c.contents == nullptr)
		fs::remove(file);
	else
		std::ofstream(file, std::ios::binary | std::ios::trunc) << c.contents;

	KorvelTest::RendererWindow window(64, 64);
	ASSERT_NE(window.Get(), nullptr);
	bool started = false;
	const std::string output = StartRenderer(window.Get(), myRoot, started);

	EXPECT_EQ(started, c.started) << output;
	for (const std::string& line : c.lines)
		EXPECT_NE(output.find(line), std::string::npos) << "missing line: " << line << "in:\n" << output;
	if (c.started)
	{
		size_t empty = 0;
		for (const auto& shader : Renderer::Get()->GetPreloadedShaders())
			empty += shader == nullptr;
		EXPECT_EQ(empty, 1u);
		EXPECT_EQ(Renderer::Get()->GetPreloadedShaders().size(), 43u);
		EXPECT_NE(Renderer::Get()->GetPipelineState(FixedPipelineState::Transition), nullptr);
	}
	else
	{
		// Start-up stopped at the failed state: nothing after it was made.
		EXPECT_EQ(Renderer::Get()->GetPipelineState(FixedPipelineState::Transition), nullptr);
		EXPECT_TRUE(Renderer::Get()->GetSamplers().empty());
	}
	Renderer::Destroy();
	KorvelTest::StopAssetManager();
}

INSTANTIATE_TEST_SUITE_P(Shaders, StartupFailureTest, ::testing::ValuesIn(StartupCases),
	[](const ::testing::TestParamInfo<StartupCase>& aInfo) { return std::string(aInfo.param.what); });

// Built-in textures and fonts that are missing give one line each and a
// fallback; start-up goes on and frames record.
TEST(StartupFallbacks, MissingBuiltInTexturesAndFontsAreReported)
{
	const fs::path root = CopyAssets("korvel-fallback-", {"Shaders", "EngineAssets/Textures"});
	fs::create_directories(root / "EngineAssets/Font");
	fs::remove(root / "EngineAssets/Textures/T_BlueNoise128.dds");
	fs::remove(root / "EngineAssets/Textures/T_CM_Default.dds");
	// An atlas whose name is too short to carry the "T_" prefix.
	std::ofstream(root / "EngineAssets/Font/X.dds") << "DDS ";

	KorvelTest::RendererWindow window(64, 64);
	ASSERT_NE(window.Get(), nullptr);
	bool started = false;
	const std::string output = StartRenderer(window.Get(), root, started);
	EXPECT_TRUE(started) << output;
	for (const char* line : {"\"T_BlueNoise128\" is missing", "\"T_CM_Default\" is missing", "the default font \"king\" is missing",
			 "font atlas \"X.dds\" has too short a name"})
		EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
	EXPECT_EQ(Renderer::Get()->GetEnvironmentTexture(), nullptr);
	EXPECT_EQ(Renderer::Get()->GetFont("king"), nullptr);

	// A frame with a text and no font records and executes.
	GraphicsCommandList list;
	ASSERT_TRUE(Renderer::Get()->CreateCommandList("CommandList_0", list));
	RenderQueue queue;
	TextMesh text("Caption");
	text.SetText("no font");
	queue.SubmitText(&text);
	queue.Prepare({0.0f, 0.0f, 0.0f});
	const Camera camera(90.0f, 1.0f, 1000.0f, 64, 64);
	list.Begin();
	Renderer::Get()->BeginFrame(list);
	Renderer::Get()->RenderFrame(list, camera, queue, 0.0f, 0.0f);
	ASSERT_TRUE(list.Finish());
	Renderer::Get()->ExecuteCommandList(list);
	EXPECT_TRUE(text.IsDirty()) << "nothing to upload without glyphs";
	list.Begin();
	Renderer::Destroy();
	EXPECT_EQ(Renderer::Get(), nullptr);
	KorvelTest::StopAssetManager();
	std::error_code error;
	fs::remove_all(root, error);
}

// A built-in shader saved again and reloaded through the registry reaches
// the fixed pipeline state made from it at start-up: the output pass (FXAA)
// draws the new code, and the old once the file is put back.
TEST(FixedStateReload, FixedPipelineStatesFollowAReloadOfTheirShaders)
{
	const fs::path root = CopyAssets("korvel-fixed-reload-", {"Shaders", "EngineAssets/Textures"});
	const fs::path file = root / "Shaders/Engine/FXAA_PS.hlsl";
	std::string original;
	{
		std::ifstream in(file, std::ios::binary);
		original.assign(std::istreambuf_iterator<char>(in), {});
	}
	ASSERT_FALSE(original.empty());

	KorvelTest::RendererWindow window(64, 64);
	ASSERT_NE(window.Get(), nullptr);
	bool started = false;
	const std::string output = StartRenderer(window.Get(), root, started);
	ASSERT_TRUE(started) << output;
	ASSERT_TRUE(Renderer::Get()->IsFXAAEnabled());

	GraphicsCommandList list;
	ASSERT_TRUE(Renderer::Get()->CreateCommandList("CommandList_0", list));
	const Camera camera(90.0f, 1.0f, 1000.0f, 64, 64);
	// The middle pixel of a frame with an empty scene view.
	const auto drawFrame = [&]() {
		RenderQueue queue;
		queue.MarkSceneView();
		queue.Prepare({0.0f, 0.0f, 0.0f});
		list.Begin();
		Renderer::Get()->BeginFrame(list);
		Renderer::Get()->RenderFrame(list, camera, queue, 0.0f, 0.0f);
		EXPECT_TRUE(list.Finish());
		Renderer::Get()->ExecuteCommandList(list);
		std::vector<uint8_t> pixels;
		EXPECT_TRUE(Renderer::Get()->GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
			*Renderer::Get()->GetTarget("BackBuffer")->myTexture, 0, pixels));
		const size_t at = (32 * 64 + 32) * 4;
		return pixels.size() > at + 2 ? std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]} : std::array<int, 3>{-1, -1, -1};
	};
	const std::array<int, 3> before = drawFrame();
	const std::array<int, 3> magenta = {255, 0, 255};
	ASSERT_NE(before, magenta);

	struct Case
	{
		const char* what;
		std::string text;
		std::array<int, 3> expected;
	};
	const Case cases[] = {
		{"saved as one colour", "#include \"FullScreen.hlsli\"\nfloat4 main(FullScreenPixel aInput) : SV_Target\n{\n\treturn float4(1.0f, 0.0f, 1.0f, 1.0f);\n}\n",
			magenta},
		{"put back", original, before},
	};
	for (const Case& c : cases)
	{
		std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
		ASSERT_TRUE(AssetManager::Get()->GetRegistry().Reload("FXAA_PS")) << c.what;
		EXPECT_EQ(drawFrame(), c.expected) << c.what;
	}

	list.Begin();
	Renderer::Destroy();
	KorvelTest::StopAssetManager();
	std::error_code error;
	fs::remove_all(root, error);
}
