// Engine script nodes in a running application: a splash cutscene whose end
// shows the menu, a menu button that starts a level, a level whose start
// chain (on its loader thread) adds and blocks a canvas, and the settings
// nodes with what reaches config.json at exit.
#include "../../../components/ScriptComponentTestSupport.h"

#include <Korvel/assets/VideoAsset.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/core/Application.h>
#include <Korvel/input/Window.h>
#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/layers/LevelLayer.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/ui/UIButtonComponent.h>

#include <SDL.h>

#include <fstream>
#include <functional>
#include <thread>

using namespace Korvel;
using KorvelTest::Json;
using KorvelTest::Lines;
using KorvelTest::ScriptLog;
using KorvelTest::TextBytes;

namespace
{
	// Graph documents naming engine nodes by their registered names.
	class Doc
	{
	public:
		// Appends a node at the origin with the next id and returns that id; ids start at 1 and
		// grow by one.
		int Node(const std::string& aType, Json aPins = Json::array())
		{
			myNodes.push_back({ { "id", myNextId }, { "type", aType }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", std::move(aPins) } });
			return myNextId++;
		}
		// A custom event node has no pins; its evt name is what RunEntryPoint is given.
		int Custom(const std::string& aName)
		{
			myNodes.push_back({ { "id", myNextId }, { "type", "CustomEventNode" }, { "evt", aName }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } });
			return myNextId++;
		}
		// Adds a node and links aFrom's Output execution pin to its Input pin, so chained calls
		// build one execution path.
		int Then(int aFrom, const std::string& aType, Json aPins = Json::array())
		{
			const int id = Node(aType, std::move(aPins));
			Link(aFrom, "Output", id, "Input");
			return id;
		}
		// Adds a TestLog node whose Tag pin gives the text recorded in ScriptLog, which appears as
		// lines such as "play #1".
		int Log(int aFrom, const std::string& aTag) { return Then(aFrom, "TestLog", { Text("Tag", aTag) }); }
		void Link(int aFrom, const std::string& aFromPin, int aTo, const std::string& aToPin)
		{
			myEdges.push_back({ { "fromPin", aFromPin }, { "fromNode", aFrom }, { "toPin", aToPin }, { "toNode", aTo } });
		}
		// A static pin whose value is the text's bytes.
		static Json Text(const char* aName, std::string_view aText) { return { { "name", aName }, { "dynamic", false }, { "value", TextBytes(aText) } }; }
		// A static pin whose value is given as raw bytes, such as a bool as [1] or a float from
		// FloatBytes.
		static Json Value(const char* aName, Json aBytes) { return { { "name", aName }, { "dynamic", false }, { "value", std::move(aBytes) } }; }
		std::string Bytes() const
		{
			// Graphs are stored as BSON holding nodes, edges and an empty variable list.
			const auto bson = Json::to_bson(Json{ { "nodes", myNodes }, { "edges", myEdges }, { "variables", Json::array() } });
			return std::string(bson.begin(), bson.end());
		}

	private:
		Json myNodes = Json::array();
		Json myEdges = Json::array();
		int myNextId = 1;
	};

	// Copies the float's four bytes in memory order, so that 0.5f reaches the pin as the bytes of
	// a float.
	Json FloatBytes(float aValue)
	{
		unsigned char bytes[4];
		std::memcpy(bytes, &aValue, 4);
		return Json::array({ bytes[0], bytes[1], bytes[2], bytes[3] });
	}

	// Runs a function at the start of every frame's update.
	class ProbeLayer : public Layer
	{
	public:
		explicit ProbeLayer(std::function<void()> aStep) : myStep(std::move(aStep)) {}
		std::string_view GetName() const override { return "Probe"; }
		// Ignores the timestep and runs the step once per update.
		void OnUpdate(float) override { myStep(); }

	private:
		std::function<void()> myStep;
	};

	// The stand-in for the game's layer: a level layer under a name of its own.
	class TestGameLayer : public LevelLayer
	{
	public:
		using LevelLayer::LevelLayer;
		std::string_view GetName() const override { return "Test Game Layer"; }
	};

	class EngineNodesInTheApplication : public testing::Test
	{
	protected:
		// The application must report no startup error before Init. TestLog is registered once per
		// process through the static lambda, and the log is cleared for each test.
		void SetUp() override
		{
			myApplication = std::make_unique<Application>();
			ASSERT_EQ(myApplication->GetStartupError(), "");
			myApplication->Init();
			static const bool registered = [] {
				GetScriptGraphRegistry().RegisterNode<KorvelTest::TestLog>("TestLog");
				return true;
			}();
			(void)registered;
			ScriptLog::Clear();
		}

		void TearDown() override
		{
			// Clears the services first so that this test's game-layer factory does not outlive
			// the application it was made for.
			SetScriptGameServices({});
			myApplication.reset();
		}

		// A file of the test's own, known to the asset manager.
		void WriteAsset(const std::string& aRelative, const std::string& aContent)
		{
			// Writing under the test folder and registering the file lets the asset manager find
			// it by name, such as VS_Splash from Scripts/VS_Splash.script.
			const std::filesystem::path path = myFolder.Root() / aRelative;
			std::filesystem::create_directories(path.parent_path());
			std::ofstream(path, std::ios::binary) << aContent;
			AssetManager::Get()->GetRegistry().RegisterFile(path);
		}

		// Runs the application until aDone says so, or for at most aFrames.
		void RunUntil(const std::function<bool()>& aDone, int aFrames)
		{
			int frames = 0;
			myApplication->PushLayer<ProbeLayer>([&] {
				if (aDone() || ++frames > aFrames)
					myApplication->Quit();
			});
			myApplication->Run();
		}

		std::unique_ptr<Application> myApplication;
		struct Folder
		{
			Folder()
			{
				// A random suffix keeps the folders of separate runs apart; the destructor removes
				// the folder and all its contents.
				myRoot = std::filesystem::temp_directory_path() / ("korvel-app-nodes-" + std::to_string(std::random_device()()));
				std::filesystem::create_directories(myRoot);
			}
			~Folder() { std::filesystem::remove_all(myRoot); }
			const std::filesystem::path& Root() const { return myRoot; }
			std::filesystem::path myRoot;
		} myFolder;
	};

	UILayer* FindCanvas(std::string_view aName)
	{
		LayerStack& stack = Application::Get()->GetLayerStack();
		// Returns null both when no layer has the name and when the named layer is not a UILayer.
		return dynamic_cast<UILayer*>(stack.FindLayer([aName](const Layer& aLayer) { return aLayer.GetName() == aName; }));
	}

	TEST_F(EngineNodesInTheApplication, SplashCutsceneLeadsThroughTheMenuIntoALevel)
	{
		// The splash: when its video ends it shows the menu and removes itself.
		Doc splash;
		const int begin = splash.Node("SGNode_EventOnCutsceneBegin");
		const int end = splash.Node("SGNode_EventOnCutsceneEnd");
		const int menu = splash.Then(end, "SGNode_LayerAddCanvas", { Doc::Text("Canvas Name", "Menu_Canvas") });
		const int pop = splash.Then(menu, "SGNode_LayerPopLayer");
		// The begin event's Cutscene Layer output feeds Pop Layer, so the splash removes its own
		// layer.
		splash.Link(begin, "Cutscene Layer", pop, "Layer");
		splash.Log(pop, "splash ended");
		WriteAsset("Scripts/VS_Splash.script", splash.Bytes());

		// A second cutscene stays on the stack after its end: its end chain
		// runs once per ending, not on every frame while the video stays ended.
		Doc stays;
		stays.Log(stays.Then(stays.Node("SGNode_EventOnCutsceneEnd"), "SGNode_LayerAddCanvas", { Doc::Text("Canvas Name", "Extra_Canvas") }), "stays ended");
		WriteAsset("Scripts/VS_Stays.script", stays.Bytes());
		WriteAsset("Canvases/Extra_Canvas.json", R"({"Elements": []})");

		// The menu's button starts the level.
		Doc play;
		const int press = play.Node("SGNode_EventUIButtonPress");
		play.Log(play.Then(press, "SGNode_LayerSetGameLevel", { Doc::Text("Level Name", "L_Test_Level") }), "play");
		WriteAsset("Scripts/VS_Play.script", play.Bytes());
		WriteAsset("Canvases/Menu_Canvas.json", R"({"Elements": [{"DisplayName": "Play", "Components": [
			{"Type": "Button", "Hitbox": {"Min": {"x": 0.25, "y": 0.25}, "Max": {"x": 0.75, "y": 0.75}}},
			{"Type": "Script", "ScriptAssets": ["VS_Play"]}]}]})");
		WriteAsset("Canvases/Hud_Canvas.json", R"({"Elements": [{"DisplayName": "Lives", "Components": []}]})");

		// The level's start chain runs on its loader thread: it shows the
		// HUD, makes it block what is below and plays a sound.
		Doc start;
		const int started = start.Node("SGNode_EventStart");
		const int hud = start.Then(started, "SGNode_LayerAddCanvas", { Doc::Text("Canvas Name", "Hud_Canvas") });
		// Blocking is the byte 1 (true), and the Layer input comes from Add Canvas's Layer output
		// below, so the block applies to the HUD just added.
		const int block = start.Then(hud, "SGNode_LayerSetCanvasUpdateBlock", { Doc::Value("Blocking", Json::array({ 1 })) });
		start.Link(hud, "Layer", block, "Layer");
		const int sound = start.Then(block, "SGNode_AudioPlaySFX", { Doc::Text("Audio Name", "event:/MenuSelect") });
		// Music volume is set to 0.5 here, while the level starts on the loader thread.
		const int volume = start.Then(sound, "SGNode_EngineSetMusicVolume", { Doc::Value("Volume", FloatBytes(0.5f)) });
		start.Log(volume, "level started");
		WriteAsset("Scripts/VS_LevelStart.script", start.Bytes());
		// One actor with an identity transform whose script component names VS_LevelStart, so
		// loading the level runs that graph's start chain.
		WriteAsset("Levels/L_Test_Level.json", R"({"Actors": [{"Name": "Starter", "Transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], "Tags": [],
			"Components": [{"TypeID": -1, "CustomType": "UBP_ScriptComponent_C", "Properties": [{"Name": "ScriptAssetType", "Value": "VS_LevelStart"}]}]}]})");

		ScriptGameServices game;
		// Set Game Level builds its layer through this factory, and isGameLayer recognises the
		// result.
		game.makeGameLayer = [](std::shared_ptr<LevelAsset> aLevel) { return std::make_unique<TestGameLayer>(std::move(aLevel)); };
		game.isGameLayer = [](const Layer& aLayer) { return dynamic_cast<const TestGameLayer*>(&aLayer) != nullptr; };
		SetScriptGameServices(game);

		const std::filesystem::path clip = std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / "Gradient.mov";
		auto video = std::make_shared<VideoAsset>();
		video->SetName("Splash");
		ASSERT_TRUE(video->Load(clip));
		// Both cutscenes play the same clip; the splash is pushed first.
		myApplication->PushLayer<CutsceneLayer>(video, AssetManager::Get()->GetAsset<ScriptAsset>("VS_Splash"));
		auto secondVideo = std::make_shared<VideoAsset>();
		secondVideo->SetName("Stays");
		ASSERT_TRUE(secondVideo->Load(clip));
		myApplication->PushLayer<CutsceneLayer>(secondVideo, AssetManager::Get()->GetAsset<ScriptAsset>("VS_Stays"));

		bool pressed = false;
		float musicAtStart = 0.0f;
		RunUntil(
			[&] {
				// Until the click, each frame only watches for the menu, which appears when the
				// splash ends.
				if (!pressed)
				{
					if (UILayer* menuLayer = FindCanvas("Menu_Canvas"))
					{
						// A click in the middle of the window.
						const Actor button = menuLayer->GetScene()->FindActor("Play");
						// A 100 x 100 client with the mouse at (50,50) puts the pointer at
						// 0.5,0.5, inside the Play hitbox of 0.25..0.75.
						UIPointerState pointer;
						pointer.clientWidth = 100;
						pointer.clientHeight = 100;
						pointer.mouse = { 50, 50 };
						pointer.leftPressed = true;
						button.GetComponent<UIButtonComponent>()->HandlePointer(pointer);
						pressed = true;
						// Taken at the click, before the level's start chain can change it.
						musicAtStart = AudioManager::Get().GetMusicVolume();
					}
					return false;
				}
				const UILayer* hudLayer = FindCanvas("Hud_Canvas");
				// Finished once the HUD exists and blocks the layers below, which happens late in
				// the start chain.
				return hudLayer != nullptr && hudLayer->GetBlockUpdatesBelow();
			},
			3000);

		const Lines lines = ScriptLog::Lines();
		// Each chain logs exactly once, including the second cutscene that stays ended over many
		// frames.
		EXPECT_EQ(lines, (Lines{ "splash ended #1", "stays ended #1", "play #1", "level started #1" }));
		const auto threads = ScriptLog::Threads();
		// The threads follow the order of the log lines: the splash ran on the main thread and the
		// level start on another one.
		ASSERT_EQ(threads.size(), 4u);
		EXPECT_EQ(threads[0], std::this_thread::get_id());
		EXPECT_NE(threads[3], std::this_thread::get_id()) << "the level's start chain runs on its loader thread";
		EXPECT_EQ(musicAtStart, 1.0f);
		EXPECT_EQ(AudioManager::Get().GetMusicVolume(), 0.5f) << "set between two frames on the main thread";
		// What the application held when it stopped: the splash is gone, the
		// second cutscene stays with its one extra canvas, the level and its
		// HUD sit above the menu.
		Lines names;
		LayerStack& stack = myApplication->GetLayerStack();
		for (std::size_t i = 0; i < stack.GetLayerCount(); ++i)
			names.emplace_back(stack.GetLayer(i)->GetName());
		// Expected layer names in stack order, bottom first.
		EXPECT_EQ(names, (Lines{ "Cutscene Layer", "Probe", "Menu_Canvas", "Extra_Canvas", "Test Game Layer", "Hud_Canvas" }));
	}

	TEST_F(EngineNodesInTheApplication, SettingsChangeTheEngineAndReachTheWrittenConfiguration)
	{
		Doc doc;
		const int go = doc.Custom("Go");
		const int fullscreenAtStart = doc.Then(go, "SGNode_EngineGetFullscreenEnabled");
		const int logStart = doc.Log(fullscreenAtStart, "fullscreen at start");
		// Links the getter's Enabled data output to the log's Bool input, so the line records the
		// value as b=1 or b=0.
		doc.Link(fullscreenAtStart, "Enabled", logStart, "Bool");
		const int windowed = doc.Then(logStart, "SGNode_EngineSetFullscreenEnabled", { Doc::Value("Enabled", Json::array({ 0 })) });
		const int fullscreenNow = doc.Then(windowed, "SGNode_EngineGetFullscreenEnabled");
		const int logNow = doc.Log(fullscreenNow, "fullscreen now");
		doc.Link(fullscreenNow, "Enabled", logNow, "Bool");
		const int vsync = doc.Then(logNow, "SGNode_EngineSetVsyncEnabled", { Doc::Value("Enabled", Json::array({ 0 })) });
		const int vsyncNow = doc.Then(vsync, "SGNode_EngineGetVsyncEnabled");
		const int logVsync = doc.Log(vsyncNow, "vsync");
		doc.Link(vsyncNow, "Enabled", logVsync, "Bool");
		// 1.5 and -0.2 are out of range and are saved as 1.0 and 0.0 below.
		const int master = doc.Then(logVsync, "SGNode_EngineSetMasterVolume", { Doc::Value("Volume", FloatBytes(1.5f)) });
		const int music = doc.Then(master, "SGNode_EngineSetMusicVolume", { Doc::Value("Volume", FloatBytes(0.25f)) });
		const int sfx = doc.Then(music, "SGNode_EngineSetSFXVolume", { Doc::Value("Volume", FloatBytes(-0.2f)) });
		const int exit = doc.Then(sfx, "SGNode_EngineExitGame");
		doc.Log(exit, "after exit");
		WriteAsset("Scripts/VS_Settings.script", doc.Bytes());

		ScriptGraph graph;
		{
			// The script handle is scoped so it is released once the graph is built.
			auto script = AssetManager::Get()->GetAsset<ScriptAsset>("VS_Settings");
			ASSERT_NE(script, nullptr);
			ASSERT_TRUE(ScriptGraphBuilder(&graph).Load(script));
		}
		// What the application writes back at exit, written here right after
		// the graph ran (the tests of one folder share its own config.json).
		const std::filesystem::path config = myFolder.Root() / "config.json";
		// The seed starts every volume at 1 and vsync on, so each value that differs in the saved
		// file comes from the script.
		std::ofstream(config) << R"({"Application": {"MasterVolume": 1.0, "MusicVolume": 1.0, "SFXVolume": 1.0}, "Window": {"Vsync": true}})";
		int frames = 0;
		myApplication->PushLayer<ProbeLayer>([&] {
			// On the second frame the graph runs and the configuration is saved at once. Exit Game
			// quits, so no further frame runs and the limit of 100 is only a guard.
			if (++frames == 2)
			{
				graph.RunEntryPoint("Go", nullptr);
				myApplication->SaveConfig(config);
			}
			if (frames > 100)
				myApplication->Quit();
		});
		myApplication->Run();

		EXPECT_EQ(frames, 2) << "the frame that ran Exit Game was the last";
		// "after exit" is logged, so Exit Game still passes execution on to the next node.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "fullscreen at start b=1 #1", "fullscreen now b=0 #1", "vsync b=0 #1", "after exit #1" }));
		EXPECT_FALSE(myApplication->GetWindow()->IsFullscreen());
		const Json written = Json::parse(std::ifstream(config));
		EXPECT_EQ(written["Application"]["MasterVolume"], 1.0);
		EXPECT_EQ(written["Application"]["MusicVolume"], 0.25);
		EXPECT_EQ(written["Application"]["SFXVolume"], 0.0);
		EXPECT_EQ(written["Window"]["Vsync"], false);
		// The saved Window section has vsync but no fullscreen key.
		EXPECT_FALSE(written["Window"].contains("Fullscreen"));
	}
}
