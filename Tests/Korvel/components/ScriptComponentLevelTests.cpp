#include "ScriptReaderSupport.h"

#include <Korvel/layers/LevelLayer.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/level/LevelSky.h>
#include <Korvel/scripting/ScriptGraphLantentHandle.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace
{
	using namespace KorvelTest;
	using namespace std::chrono_literals;
	using Korvel::ScriptComponent;

	// The manager started as the application starts it (its level component
	// loaders included), over the asset folder of the test.
	class ScriptedLevel : public ScriptComponentTest
	{
	protected:
		void SetUp() override
		{
			ScriptComponentTest::SetUp();
			Korvel::LevelSky::Reset();
			WriteScript("VS_Plain", PlainScript());
			WriteScript("VS_Vars", VarsScript());
			GraphDoc ticker;
			ticker.On("StartEvent", "ticker start");
			ticker.On("TickEvent", "ticker tick");
			WriteScript("VS_Ticker", ticker);
			std::ifstream fixture(std::string(KORVEL_TEST_DATA_DIR) + "/Scripted_Level.json", std::ios::binary);
			std::stringstream text;
			text << fixture.rdbuf();
			myFolder.Write("Levels/Scripted_Level.json", text.str());
			myFolder.Write("Levels/Ticking_Level.json", R"({"Actors": [{"Name": "Clock", "Transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], "Tags": [],
				"Components": [{"TypeID": -1, "CustomType": "UBP_ScriptComponent_C", "Properties": [{"Name": "ScriptAssetType", "Value": "VS_Ticker"}]}]}]})");
			Korvel::AssetManager::Get()->Init();
		}

		template <class Predicate>
		static bool WaitFor(Predicate aPredicate)
		{
			const auto end = std::chrono::steady_clock::now() + 10s;
			while (!aPredicate())
			{
				if (std::chrono::steady_clock::now() > end)
					return false;
				std::this_thread::sleep_for(1ms);
			}
			return true;
		}
	};

	TEST_F(ScriptedLevel, LevelFilesGiveActorsTheirScriptsThroughTheRegisteredLoader)
	{
		const auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("Scripted_Level");
		ASSERT_NE(level, nullptr);
		Korvel::Scene& scene = NewScene();
		testing::internal::CaptureStdout();
		level->Instantiate(scene);
		scene.Start();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

		const std::pair<const char*, std::size_t> graphs[] = { { "Door", 1 }, { "Plain", 1 }, { "NoType", 0 }, { "FirstTypeNotText", 0 }, { "MissingAsset", 0 }, { "NoProperties", 0 } };
		for (const auto& [name, count] : graphs)
		{
			Korvel::Actor actor = scene.FindActor(name);
			ASSERT_TRUE(actor.HasComponent<ScriptComponent>()) << name;
			EXPECT_EQ(actor.GetComponent<ScriptComponent>()->GetGraphCount(), count) << name;
		}
		// The variables entries ("VS_" editor classes) make no component of their own.
		EXPECT_EQ(scene.GetPool<ScriptComponent>().GetComponents().size(), std::size(graphs));
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "vars b=1 f=4 #1", "vars b=0 f=1 #1" }));
	}

	TEST_F(ScriptedLevel, StartChainsRunOnTheLoaderThreadAndTicksOnTheMainThread)
	{
		Korvel::LevelLayer layer(Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("Ticking_Level"));
		layer.OnAttach();
		ASSERT_TRUE(WaitFor([&] { return layer.IsLoaded(); }));
		layer.OnUpdate(0.1f);
		layer.OnUpdate(0.1f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "ticker start #1", "ticker tick #1", "ticker tick #2" }));
		const auto threads = ScriptLog::Threads();
		ASSERT_EQ(threads.size(), 3u);
		EXPECT_NE(threads[0], std::this_thread::get_id());
		EXPECT_EQ(threads[1], std::this_thread::get_id());
		layer.OnDetach();
	}

	TEST_F(ScriptedLevel, AReloadWhileALevelLoadsItsScriptsLeavesEveryGraphWhole)
	{
		// The main thread reloads the script in place while the loader
		// thread builds graphs from it.
		const auto ticker = Script("VS_Ticker");
		ASSERT_NE(ticker, nullptr);
		std::string actors;
		for (int i = 0; i < 64; ++i)
		{
			actors += std::string(i ? "," : "") + R"({"Name": "Clock", "Transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], "Tags": [],
				"Components": [{"TypeID": -1, "CustomType": "UBP_ScriptComponent_C", "Properties": [{"Name": "ScriptAssetType", "Value": "VS_Ticker"}]}]})";
		}
		Korvel::AssetManager::Get()->GetRegistry().RegisterFile(myFolder.Write("Levels/Clocks_Level.json", "{\"Actors\": [" + actors + "]}"));
		Korvel::LevelLayer layer(Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("Clocks_Level"));
		layer.OnAttach();
		while (!layer.IsLoaded() && !layer.HasLoadFailed())
			Korvel::AssetManager::Get()->GetRegistry().Reload("VS_Ticker");
		ASSERT_TRUE(layer.IsLoaded());
		ScriptLog::Clear();
		layer.OnUpdate(0.1f);
		EXPECT_EQ(ScriptLog::Lines().size(), 64u);
		layer.OnDetach();
	}
}

namespace
{
	using namespace KorvelTest;
	using namespace std::chrono_literals;
	using Korvel::ScriptComponent;

	class ScriptDelays : public ScriptComponentTest
	{
	protected:
		void SetUp() override
		{
			ScriptComponentTest::SetUp();
			UseScriptAssets();
		}

		// Start -> Delay(aSeconds, aLoops) -> on finished, log aTag.
		void WriteDelay(const std::string& aName, float aSeconds, bool aLoops, std::string_view aTag)
		{
			GraphDoc doc;
			const int delay = doc.Then(doc.Event("StartEvent"), "FlowDelay",
				{ GraphDoc::Pin("Secunds", FloatBytes(aSeconds)), GraphDoc::Pin("Loops", { aLoops ? 1 : 0 }) });
			const int log = doc.Add("TestLog", { GraphDoc::Pin("Tag", TextBytes(aTag)) });
			doc.Link(delay, "On Finished", log, "Input");
			WriteScript(aName, doc);
		}
	};

	TEST_F(ScriptDelays, ResumesRunOnTheNextUpdateEvenWithoutFrameEvents)
	{
		// The delay itself never ends in the test: the resumption is handed
		// in by a thread of the test's own, as a delay's worker hands it in,
		// but only once the start chain has ended. A real short delay may come
		// back while a loaded machine has not yet finished that chain, and a
		// running graph takes a resumption in at the end of its chain.
		WriteDelay("VS_Wait", 3600.0f, false, "after delay");
		Korvel::Scene& scene = NewScene();
		ScriptComponent* component = scene.CreateActor("Waiter").AddComponent<ScriptComponent>();
		component->AddScript(Script("VS_Wait"));
		scene.Start();
		ScriptGraph& graph = component->GetGraph(0);
		ScriptGraphLantentHandle handle;
		for (auto& [id, node] : graph.GetNodes())
		{
			if (node->HasPin("Handle"))
			{
				ASSERT_TRUE(node->GetPin("Handle").TryGetValue(handle));
			}
		}
		ASSERT_NE(handle.myId, 0u);
		std::thread worker([&graph, handle] { graph.ResumeLatent(handle.myId, nullptr); });
		worker.join();
		ASSERT_TRUE(graph.HasPendingResumes());
		EXPECT_TRUE(ScriptLog::Lines().empty());
		scene.Update(0.1f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "after delay #1" }));
		EXPECT_EQ(ScriptLog::Threads().front(), std::this_thread::get_id());
		EXPECT_FALSE(graph.HasPendingResumes());
	}

	TEST_F(ScriptDelays, ComponentsDestroyedOrMovedWhileDelaysRunLoseTheirResumesSafely)
	{
		WriteDelay("VS_Loop", 0.001f, true, "loop");
		WriteDelay("VS_Long", 5.0f, false, "long");
		Korvel::Scene& scene = NewScene();
		Korvel::Actor first = scene.CreateActor("First");
		Korvel::Actor second = scene.CreateActor("Second");
		first.AddComponent<ScriptComponent>()->AddScript(Script("VS_Long"));
		second.AddComponent<ScriptComponent>()->AddScript(Script("VS_Loop"));
		scene.Start();
		// Frames until the loop has run aCount times in all.
		const auto runUntil = [&](std::size_t aCount) {
			const auto end = std::chrono::steady_clock::now() + 10s;
			while (ScriptLog::Lines().size() < aCount && std::chrono::steady_clock::now() < end)
			{
				std::this_thread::sleep_for(1ms);
				scene.Update(0.001f);
			}
			return ScriptLog::Lines().size() >= aCount;
		};
		ASSERT_TRUE(runUntil(2));
		// The first component goes with its worker still waiting; the second
		// is moved into its place with its loop running on.
		scene.GetPool<ScriptComponent>().Remove(first.GetID());
		ASSERT_TRUE(runUntil(ScriptLog::Lines().size() + 2));
		const std::size_t loops = ScriptLog::Lines().size();
		myScenes.clear();
		std::this_thread::sleep_for(20ms);
		const Lines lines = ScriptLog::Lines();
		EXPECT_EQ(lines.size(), loops) << "nothing runs once the scene is gone";
		for (const std::string& line : lines)
			EXPECT_EQ(line.rfind("loop", 0), 0u) << line;
	}
}
