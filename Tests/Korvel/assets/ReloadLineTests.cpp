// Every asset type through the registry's real reload: one line per reload
// that names the file and says what was wrong with it, and the last good
// content stays when the file is truncated, empty or garbage.
#include "AssetTestSupport.h"
#include "../rendering/Support/RendererFixture.h"

#include <Korvel/animation/StateMachineAsset.h>
#include <Korvel/assets/AnimationAsset.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetRegistry.h>
#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/assets/CursorAsset.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/level/LevelAsset.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
	using Korvel::Asset;
	using Korvel::AssetRegistry;

	// Assets folder of the source tree. Rows copy their good files from here, and the asset root
	// is set back to it after each scan.
	const std::filesystem::path Repository = KORVEL_SOURCE_DIR "/Assets";

	// Reads the whole file as raw bytes. A path that cannot be opened gives an empty string
	// instead of an error, so callers must check for that where it matters.
	std::string ReadFile(const std::filesystem::path& aPath)
	{
		std::ifstream file(aPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), {});
	}

	// The generator's seed is fixed, so these are the same bytes on every run and a garbage-file
	// failure can be repeated. Each byte is the low eight bits of one draw, so any value can
	// appear, including zero and newline.
	std::string Garbage()
	{
		std::mt19937 random(700);
		std::string bytes(700, '\0');
		for (char& byte : bytes)
		{
			byte = static_cast<char>(random() & 0xFF);
		}
		return bytes;
	}

	// Splits printed output at each newline. A trailing newline adds no empty line: "a\nb\n" and
	// "a\nb" both give {"a", "b"}, and an empty string gives none. When no newline is left, find
	// returns npos and substr takes the rest.
	std::vector<std::string> Lines(const std::string& aOutput)
	{
		std::vector<std::string> lines;
		std::size_t start = 0;
		while (start < aOutput.size())
		{
			const std::size_t end = aOutput.find('\n', start);
			lines.push_back(aOutput.substr(start, end - start));
			start = end == std::string::npos ? aOutput.size() : end + 1;
		}
		return lines;
	}

	// A renderer (materials, textures, shaders and videos need one) and a
	// registry of every asset type over a temporary folder. Cursors are left
	// out: without a mouse device SDL makes none, so none is ever live.
	class ReloadLineTest : public KorvelTest::RendererFixture<64, 64>
	{
	protected:
		void SetUp() override
		{
			RendererFixture::SetUp();
			// Four types share .fbx and six share .json, so the rows tell them apart only by file
			// name and by which typed getter asks for them.
			myRegistry.RegisterAssetType<Korvel::MeshAsset>({".fbx"});
			myRegistry.RegisterAssetType<Korvel::AnimationAsset>({".fbx"});
			myRegistry.RegisterAssetType<Korvel::SkeletonMeshAsset>({".fbx"});
			myRegistry.RegisterAssetType<Korvel::NavmeshAsset>({".fbx"});
			myRegistry.RegisterAssetType<Korvel::TextureAsset>({".dds"});
			myRegistry.RegisterAssetType<Korvel::MaterialAsset>({".json"});
			myRegistry.RegisterAssetType<Korvel::LevelAsset>({".json"});
			myRegistry.RegisterAssetType<Korvel::ShaderAsset>({".hlsl"});
			myRegistry.RegisterAssetType<Korvel::StateMachineAsset>({".json"});
			myRegistry.RegisterAssetType<Korvel::ParticleSystemAsset>({".json"});
			myRegistry.RegisterAssetType<Korvel::CanvasAsset>({".json"});
			myRegistry.RegisterAssetType<Korvel::VideoAsset>({".mp4", ".mov"});
			myRegistry.RegisterAssetType<Korvel::ScriptAsset>({".script"});
			myRegistry.RegisterAssetType<Korvel::GameDataAsset>({".json"});
			myRegistry.RegisterAssetType<Korvel::CursorAsset>({".bmp"});
		}

		// Scans the folder, then gives the asset root back to the repository,
		// where materials find their shaders' includes.
		void Scan()
		{
			Korvel::SetAssetRoot(myFolder.Root().string());
			myRegistry.ScanAssetRoot();
			Korvel::SetAssetRoot(Repository.string());
		}

		// Reloads aName and returns what it printed.
		std::string Reload(const std::string& aName, bool& aLoaded)
		{
			// Only what is printed between these two calls is caught, so the result holds the
			// registry's reload output and nothing from before or after it.
			testing::internal::CaptureStdout();
			aLoaded = myRegistry.Reload(aName);
			return testing::internal::GetCapturedStdout();
		}

		KorvelTest::TempAssetFolder myFolder;
		AssetRegistry myRegistry;
	};

	// Wraps the typed lookup so that rows of different asset types fit in one vector. The typed
	// pointer is returned as its Asset base and is null when the lookup finds nothing.
	template <class T>
	std::function<std::shared_ptr<Asset>(AssetRegistry&, const std::string&)> Getter()
	{
		return [](AssetRegistry& aRegistry, const std::string& aName) -> std::shared_ptr<Asset> { return aRegistry.GetAsset<T>(aName); };
	}

	// Turns a pointer into a decimal string, so a content probe can compare identity. A reload
	// that builds a new object or buffer changes the address, while a refused reload must leave it
	// the same.
	template <class T>
	std::string Address(const T* aPointer)
	{
		return std::to_string(reinterpret_cast<std::uintptr_t>(aPointer));
	}

	TEST_F(ReloadLineTest, EveryTypeSaysInOneLineWhatItReloadedOrWhyNotAndKeepsItsLastGoodContent)
	{
		// Common start of every JSON reader's fault. For the empty file the line adds offset 0 and
		// the parser's reason in parentheses.
		const std::string json = "not valid JSON at byte ";
		struct Row
		{
			std::string file;
			std::string good;
			std::function<std::shared_ptr<Asset>(AssetRegistry&, const std::string&)> get;
			// Changes whenever the asset's content is replaced.
			std::function<std::string(const Asset&)> content;
			// What the line says of a truncated, an empty and a garbage file;
			// a row without a garbage entry skips that file.
			std::vector<std::string> faults;
		};
		const auto repository = [](const char* aPath) { return ReadFile(Repository / aPath); };
		// The shader row lists two faults, so its garbage file is never written. The FBX rows
		// expect "" for the truncated file; every fault contains "", so for them only the generic
		// reason is ruled out. The script's truncated fault quotes its size, 151 bytes of 302,
		// which is half of the repository file.
		const std::vector<Row> rows = {
			{ "M_Test.json", repository("Materials/M_Grass.json"), Getter<Korvel::MaterialAsset>(),
				[](const Asset& a) { const auto& m = static_cast<const Korvel::MaterialAsset&>(a).GetMaterial(); return m.GetName() + Address(m.GetTexture("Color").get()); },
				{ json, json + "0 (The document is empty)", json } },
			{ "T_Test_N.dds", repository("EngineAssets/Textures/T_Default_N.dds"), Getter<Korvel::TextureAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::TextureAsset&>(a).GetTexture().myShaderResourceView.get()); },
				{ "truncated DDS", "the file is empty", "not a DDS file" } },
			{ "Test_PS.hlsl", "float4 main(float4 aPosition : SV_POSITION) : SV_TARGET { return float4(1, 0, 0, 1); }\n", Getter<Korvel::ShaderAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::ShaderAsset&>(a).GetShader().myBytecode.get()); },
				{ "it does not compile: ", "it does not compile: " } },
			{ "P_Test.json", repository("Particles/P_Dust01.json"), Getter<Korvel::ParticleSystemAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::ParticleSystemAsset&>(a).GetParticleSystem().GetEmitters().data()); },
				{ json, json + "0 (The document is empty)", json } },
			{ "Test_GameSettings.json", R"({"Player": {"Speed": 5.5, "Lives": 3}})", Getter<Korvel::GameDataAsset>(),
				[](const Asset& a) { const auto& player = static_cast<const Korvel::GameDataAsset&>(a).GetData().Get("Player"); return std::to_string(player.size()); },
				{ json, json + "0 (The document is empty)", json } },
			{ "VS_Test.script", repository("Scripts/VS_Menu_Quit.script"), Getter<Korvel::ScriptAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::ScriptAsset&>(a).GetBytes().data()); },
				{ "truncated script graph document: 151 bytes of 302", "the file is empty", "not a script graph document" } },
			{ "Test_Canvas.json", R"({"Elements": [{"DisplayName": "Resume"}]})", Getter<Korvel::CanvasAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::CanvasAsset&>(a).GetDocument().get()); },
				{ json, json + "0 (The document is empty)", json } },
			{ "Test_StateMachine.json", repository("Animations/SE_Player_StateMachine.json"), Getter<Korvel::StateMachineAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::StateMachineAsset&>(a).GetData().get()); },
				{ json, json + "0 (The document is empty)", json } },
			{ "Test_Level.json", R"({"Actors": []})", Getter<Korvel::LevelAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::LevelAsset&>(a).GetDocument().get()); },
				{ json, json + "0 (The document is empty)", json } },
			{ "SM_Test.fbx", repository("Meshes/LevelKit/SM_Switch.fbx"), Getter<Korvel::MeshAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::MeshAsset&>(a).GetRenderMesh().GetVertices().data()); },
				{ "", "not an FBX file", "not an FBX file" } },
			{ "SK_Test.fbx", repository("Characters/Player/SK_Player.fbx"), Getter<Korvel::SkeletonMeshAsset>(),
				[](const Asset& a) { return std::to_string(static_cast<const Korvel::SkeletonMeshAsset&>(a).GetBuildNumber()); },
				{ "", "not an FBX file", "not an FBX file" } },
			{ "A_Test.fbx", repository("Characters/Player/A_Player_Fall.fbx"), Getter<Korvel::AnimationAsset>(),
				[](const Asset& a) { return std::to_string(static_cast<const Korvel::AnimationAsset&>(a).GetBuildNumber()); },
				{ "", "not an FBX file", "not an FBX file" } },
			{ "Test_NavMesh.fbx", repository("Level/L_PhysicsGym_NavMesh.fbx"), Getter<Korvel::NavmeshAsset>(),
				[](const Asset& a) { return Address(static_cast<const Korvel::NavmeshAsset&>(a).GetNavMesh().data()); },
				{ "", "not an FBX file", "not an FBX file" } },
		};
		// Every file is written before the single scan, so the registry sees all rows at once.
		for (const Row& row : rows)
		{
			// An unreadable repository file would read as empty, and its truncated half would then
			// match the empty case.
			ASSERT_FALSE(row.good.empty()) << row.file;
			myFolder.Write(row.file, row.good);
		}
		Scan();

		for (const Row& row : rows)
		{
			SCOPED_TRACE(row.file);
			const std::filesystem::path path = myFolder.Root() / row.file;
			// The asset name is the file name without its extension: "M_Test.json" becomes
			// "M_Test".
			const std::string name = path.stem().string();
			const std::shared_ptr<Asset> asset = row.get(myRegistry, name);
			ASSERT_TRUE(asset);
			// The probe is taken once while the good content is live; every refused reload below
			// is checked against it.
			const std::string content = row.content(*asset);

			// Indexed like faults and kinds: 0 is the first half of the good bytes, 1 is empty and
			// 2 is garbage.
			const std::string bad[] = { row.good.substr(0, row.good.size() / 2), "", Garbage() };
			const char* kinds[] = { "truncated", "empty", "garbage" };
			// Runs only as many kinds as the row has faults, so a row with two entries never
			// writes its garbage file.
			for (std::size_t k = 0; k < row.faults.size(); ++k)
			{
				SCOPED_TRACE(kinds[k]);
				myFolder.Write(row.file, bad[k]);
				// Starts true, so the check below proves that Reload itself reported the failure.
				bool loaded = true;
				const std::vector<std::string> lines = Lines(Reload(name, loaded));
				EXPECT_FALSE(loaded);
				// Exactly one line is allowed: a reader that also printed its own error would make
				// two lines and fail here.
				ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
				// The whole line must read: Could not reload "<name>" from <path>: <fault>; the
				// last good content stays.
				const std::string start = "Could not reload \"" + name + "\" from " + path.string() + ": ";
				const std::string end = "; the last good content stays";
				// An rfind from position 0 can only match at the very start, so this is a prefix
				// test.
				EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
				// Guarantees at least one character of fault and keeps the substr arithmetic below
				// from running past the start of the line.
				ASSERT_GT(lines[0].size(), start.size() + end.size()) << lines[0];
				EXPECT_EQ(lines[0].substr(lines[0].size() - end.size()), end) << lines[0];
				const std::string fault = lines[0].substr(start.size(), lines[0].size() - start.size() - end.size());
				// The registry's generic reason is not enough; the reader must say what was wrong
				// with the file.
				EXPECT_NE(fault, "its type refused the file") << "the reader's own reason";
				// A substring match, because fault texts may carry file-specific detail after the
				// expected words.
				EXPECT_NE(fault.find(row.faults[k]), std::string::npos) << lines[0];
				// An unchanged probe means the asset still holds the object it had before the bad
				// file was written.
				EXPECT_EQ(row.content(*asset), content) << "the last good content stays";
			}

			// Put right again, it reloads and says so.
			myFolder.Write(row.file, row.good);
			// Starts false, so the check proves that success came from Reload.
			bool loaded = false;
			const std::vector<std::string> lines = Lines(Reload(name, loaded));
			EXPECT_TRUE(loaded);
			// A success prints just this one line, with no fault text.
			EXPECT_EQ(lines, std::vector<std::string>{ "Reloaded \"" + name + "\" from " + path.string() }) << testing::PrintToString(lines);
		}
	}

	// A material file that names a shader that cannot be found, or one that
	// does not compile, is refused in its line, which names the shader, as is
	// one whose pipeline cannot be built; the material keeps its pipeline,
	// values and textures.
	TEST_F(ReloadLineTest, AMaterialNamingAShaderThatCannotBeHadIsRefused)
	{
		// A shader the game's asset manager knows, whose text does not compile.
		const std::filesystem::path broken = myFolder.Root() / "Broken_PS.hlsl";
		myFolder.Write("Broken_PS.hlsl", "float4 main() : SV_Target { return undeclared; }\n");
		// Goes into the asset manager's own registry, not myRegistry, so only lookups through the
		// manager can find it.
		Korvel::AssetManager::Get()->GetRegistry().RegisterFile(broken);
		// Starts from a material that loads, so the refusals that follow have live state to keep.
		myFolder.Write("M_Test.json", ReadFile(Repository / "Materials/M_Grass.json"));
		Scan();
		const auto material = myRegistry.GetAsset<Korvel::MaterialAsset>("M_Test");
		ASSERT_TRUE(material);
		Korvel::Material& m = material->GetMaterial();
		// Set by hand after loading, so a refused reload that reapplied the file's empty settings
		// would lose it.
		const CommonUtilities::Vector4<float> tint{0.25f, 0.5f, 0.75f, 1.0f};
		ASSERT_TRUE(m.SetParameter("AlbedoTint", tint));
		// Shader, pipeline and texture handles of the good material; every case below must leave
		// these pointers as they are.
		const auto vertex = m.GetPSO().VertexShader;
		const auto pixel = m.GetPSO().PixelShader;
		const auto program = m.GetPipelineState().myPixelShader;
		const auto albedo = m.GetTexture("AlbedoTexture");
		ASSERT_TRUE(vertex && pixel && program && albedo);

		// Builds a material file that differs only in its two shader names, with empty settings
		// and textures.
		const auto file = [](const std::string& aVertex, const std::string& aPixel) {
			return R"({"Name": "M_Grass", "PSO": {"Domain": "Deferred", "VertexShader": ")" + aVertex + R"(", "PixelShader": ")" + aPixel
				+ R"("}, "Settings": {}, "Textures": {}})";
		};
		struct Case
		{
			std::string file;
			std::string fault;
			bool shaderSpeaks; // the shader's own first load prints its error before
		};
		// When both shaders are missing, the fault names the vertex shader first and joins the two
		// with a comma.
		const Case cases[] = {
			{ file("Default_VS", "No_Such_PS"), R"(no shader "No_Such_PS" for its PixelShader)", false },
			{ file("No_Such_VS", "Deferred_Default_PS"), R"(no shader "No_Such_VS" for its VertexShader)", false },
			{ file("No_Such_VS", "No_Such_PS"), R"(no shader "No_Such_VS" for its VertexShader, no shader "No_Such_PS" for its PixelShader)", false },
			{ file("Default_VS", "Broken_PS"), R"(the shader "Broken_PS" for its PixelShader does not load)", true },
			// Shaders that load but make no pipeline: a pixel shader in the
			// vertex stage, and a material without a name (which says so).
			{ file("Deferred_Default_PS", "Deferred_Default_PS"), "its pipeline cannot be built", false },
			{ R"({"PSO": {"Domain": "Deferred", "VertexShader": "Default_VS", "PixelShader": "Deferred_Default_PS"}})",
				"its pipeline cannot be built", true },
		};
		const std::filesystem::path path = myFolder.Root() / "M_Test.json";
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.file);
			myFolder.Write("M_Test.json", c.file);
			bool loaded = true;
			const std::vector<std::string> lines = Lines(Reload("M_Test", loaded));
			EXPECT_FALSE(loaded);
			ASSERT_FALSE(lines.empty());
			// Checked on the last line, because a case with shaderSpeaks prints another error
			// first.
			EXPECT_EQ(lines.back(), "Could not reload \"M_Test\" from " + path.string() + ": " + c.fault + "; the last good content stays");
			// More than one line exactly when the case says something prints before the reload
			// line.
			EXPECT_EQ(lines.size() > 1, c.shaderSpeaks) << testing::PrintToString(lines);
			EXPECT_EQ(m.GetPSO().VertexShader, vertex);
			EXPECT_EQ(m.GetPSO().PixelShader, pixel);
			EXPECT_EQ(m.GetPipelineState().myPixelShader, program);
			EXPECT_EQ(m.GetTexture("AlbedoTexture"), albedo);
			CommonUtilities::Vector4<float> kept;
			// The hand-set tint survives; only its first two components are compared.
			EXPECT_TRUE(m.GetParameterValue("AlbedoTint", kept));
			EXPECT_EQ(kept.x, tint.x);
			EXPECT_EQ(kept.y, tint.y);
		}
	}

	// A video is not read again while it is loaded: its reload says so.
	TEST_F(ReloadLineTest, ALoadedVideoRefusesAReloadInOneLine)
	{
		// copy_file without options fails if the target exists, and the folder here is new to this
		// test.
		std::filesystem::copy_file(Repository / "Videos/LoadingScreen.mp4", myFolder.Root() / "Test_Video.mp4");
		Scan();
		const auto video = myRegistry.GetAsset<Korvel::VideoAsset>("Test_Video");
		ASSERT_TRUE(video);
		bool loaded = true;
		const std::string output = Reload("Test_Video", loaded);
		EXPECT_FALSE(loaded);
		// The line carries two reasons: a loaded video is not read again, and it plays on
		// unchanged.
		EXPECT_EQ(Lines(output), std::vector<std::string>{ "Could not reload \"Test_Video\" from " + (myFolder.Root() / "Test_Video.mp4").string() +
			": a loaded video is not read again; it plays on as it was; the last good content stays" });
		// The video stays loaded after the refusal.
		EXPECT_TRUE(video->IsLoaded());
	}
}
