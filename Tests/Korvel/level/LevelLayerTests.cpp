#include "LevelTestSupport.h"

#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/layers/LevelLayer.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/rendering/RenderQueue.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
	using namespace KorvelTest;
	using namespace std::chrono_literals;

	// Holds the loader thread inside a component loader until released.
	struct Gate
	{
		std::mutex mutex;
		std::condition_variable changed;
		bool entered = false;
		bool open = false;

		void Pass()
		{
			std::unique_lock lock(mutex);
			entered = true;
			changed.notify_all();
			changed.wait(lock, [this] { return open; });
		}
		void WaitUntilEntered()
		{
			std::unique_lock lock(mutex);
			ASSERT_TRUE(changed.wait_for(lock, 10s, [this] { return entered; }));
		}
		void Open()
		{
			std::lock_guard lock(mutex);
			open = true;
			changed.notify_all();
		}
	};

	template <class Predicate>
	bool WaitFor(Predicate aPredicate)
	{
		const auto end = std::chrono::steady_clock::now() + 10s;
		while (!aPredicate())
		{
			if (std::chrono::steady_clock::now() > end)
			{
				return false;
			}
			std::this_thread::sleep_for(1ms);
		}
		return true;
	}

	// Records its hooks, the thread they ran on and what a look-up from the
	// start hook found.
	class TestLevelLayer : public Korvel::LevelLayer
	{
	public:
		using LevelLayer::LevelLayer;

		void OnPreSceneStart() override
		{
			Record("pre");
			Korvel::GetActorEvent query("Door");
			OnEvent(query);
			myPreStartFound = query.handled && query.actor.IsValid();
		}
		void OnPostSceneStart() override { Record("post"); }
		void OnLevelLoaded() override { Record("loaded"); }

		void Record(const char* aHook)
		{
			std::lock_guard lock(myMutex);
			myHooks.push_back(aHook);
			myHookThreads.push_back(std::this_thread::get_id());
		}
		std::vector<std::string> Hooks()
		{
			std::lock_guard lock(myMutex);
			return myHooks;
		}

		std::mutex myMutex;
		std::vector<std::string> myHooks;
		std::vector<std::thread::id> myHookThreads;
		bool myPreStartFound = false;
	};

	class LevelLayerTest : public LevelTest
	{
	protected:
		void SetUp() override
		{
			LevelTest::SetUp();
			Korvel::AssetManager::Get()->RegisterCustomComponentLoader("BP_Gate_C",
				[this](const Korvel::JsonValue&, const Korvel::JsonValue&, const CommonUtilities::Matrix4x4<float>&, Korvel::Actor&) { myGate.Pass(); });
			Korvel::AssetManager::Get()->RegisterCustomComponentLoader("BP_Throw_C",
				[](const Korvel::JsonValue&, const Korvel::JsonValue&, const CommonUtilities::Matrix4x4<float>&, Korvel::Actor&) { throw std::runtime_error("component type id over 255"); });
		}

		// "Door" with a recording component, then aMiddle's entries, then aTail plain actors.
		std::shared_ptr<Korvel::LevelAsset> GatedLevel(const std::string& aName, const std::string& aMiddle, int aTail)
		{
			std::string actors = ActorJson("Door", R"([{"TypeID":-1,"CustomType":"BP_Recording_C"}])") + "," + ActorJson("Middle", aMiddle);
			for (int i = 0; i < aTail; ++i)
			{
				actors += "," + ActorJson("Tail" + std::to_string(i));
			}
			return MakeLevel(aName, "{\"Actors\":[" + actors + "]}");
		}

		Gate myGate;
	};

	TEST_F(LevelTest, SceneLayerStartsUpdatesAnswersLookUpsAndEmptiesOnDetach)
	{
		Korvel::SceneLayer layer;
		Korvel::Actor door = layer.GetScene()->CreateActor("Door");
		door.AddComponent<RecordingComponent>();
		layer.GetScene()->SetName("Hall");
		layer.OnAttach();
		EXPECT_TRUE(layer.GetScene()->IsStarted());
		EXPECT_EQ(layer.GetScene()->GetLayer(), &layer);
		EXPECT_EQ(layer.GetName(), "Hall");

		layer.OnUpdate(0.1f);
		EXPECT_EQ(RecordingComponent::ourUpdates, 1);
		Korvel::RenderQueue queue;
		layer.OnLateUpdate(0.1f);
		layer.OnRender(queue);

		Korvel::GetActorEvent found("Door");
		layer.OnEvent(found);
		EXPECT_TRUE(found.handled);
		EXPECT_EQ(found.actor.GetID(), door.GetID());
		Korvel::GetActorEvent missing("Window");
		layer.OnEvent(missing);
		EXPECT_FALSE(missing.handled);
		EXPECT_FALSE(missing.actor.IsValid());

		layer.OnDetach();
		EXPECT_EQ(layer.GetScene(), nullptr);
		EXPECT_EQ(layer.GetName(), "Empty Scene Layer");
		Korvel::GetActorEvent afterDetach("Door");
		layer.OnEvent(afterDetach);
		EXPECT_FALSE(afterDetach.handled);
		layer.OnUpdate(0.1f);
		layer.OnRender(queue);
	}

	TEST(SceneLayerView, ViewMatrixInvertsARotationAndTranslation)
	{
		// A quarter turn about Y, placed at (1, 2, 3).
		const CommonUtilities::Matrix4x4<float> world(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1);
		const CommonUtilities::Matrix4x4<float> product = world * Korvel::SceneLayer::MakeViewMatrix(world);
		for (int row = 0; row < 4; ++row)
		{
			for (int column = 0; column < 4; ++column)
			{
				EXPECT_NEAR(product(row, column), row == column ? 1.0f : 0.0f, 1e-6f) << row << "," << column;
			}
		}
	}

	TEST_F(LevelLayerTest, LoaderFillsStartsAndFlagsTheLevelThenTheLayerUpdates)
	{
		auto level = MakeLevel("Forest_Level", "{\"Actors\":[" + ActorJson("Door", R"([{"TypeID":-1,"CustomType":"BP_Recording_C"}])") + "]}");
		myFolder.Write("Level/Outdoor/Forest_Settings.json", R"({"Skybox":"T_CM_Forest"})");
		TestLevelLayer layer(level);
		layer.OnAttach();
		ASSERT_TRUE(WaitFor([&] { return layer.IsLoaded(); }));

		EXPECT_EQ(layer.Hooks(), (std::vector<std::string>{ "pre", "post", "loaded" }));
		EXPECT_NE(layer.myHookThreads.front(), std::this_thread::get_id());
		EXPECT_TRUE(layer.myPreStartFound);
		EXPECT_TRUE(layer.GetScene()->IsStarted());
		EXPECT_EQ(layer.GetName(), "Forest_Level");
		EXPECT_EQ(layer.GetNavMesh(), nullptr);
		EXPECT_EQ(Korvel::LevelSky::Get().environmentTexture, "T_CM_Forest");

		layer.OnUpdate(0.1f);
		Korvel::RenderQueue queue;
		layer.OnLateUpdate(0.1f);
		layer.OnRender(queue);
		EXPECT_EQ(RecordingComponent::ourUpdates, 1);
		Korvel::GetActorEvent query("Door");
		layer.OnEvent(query);
		EXPECT_TRUE(query.handled);

		layer.OnDetach();
		EXPECT_EQ(layer.GetScene(), nullptr);
		EXPECT_EQ(layer.GetLevel(), nullptr);
		EXPECT_FALSE(layer.IsLoaded());
	}

	// Effects may follow actors of the level's scene: a level layer that goes
	// ends every effect playing, looping ones included.
	TEST_F(LevelLayerTest, DetachEndsThePlayingEffects)
	{
		const auto effect = myFolder.Write("Particles/P_Ember.json",
			R"({"Emitters": [{"Modules": [{"Type": "Lifetime Module", "LifeTime": {"Min": 5, "Max": 5}}]}]})");
		Korvel::VFXManager::Get().RegisterEffect("LevelLayerEmber", effect, true);
		Korvel::VFXManager::Get().PlayEffectAtPosition("LevelLayerEmber", { 1.0f, 2.0f, 3.0f });
		Korvel::VFXManager::Get().Update(0.5f);
		ASSERT_EQ(Korvel::VFXManager::Get().GetInstances().size(), 1u);

		TestLevelLayer layer(MakeLevel("Cave_Level", "{\"Actors\":[" + ActorJson("Door") + "]}"));
		layer.OnAttach();
		ASSERT_TRUE(WaitFor([&] { return layer.IsLoaded(); }));
		EXPECT_EQ(Korvel::VFXManager::Get().GetInstances().size(), 1u);
		layer.OnDetach();
		EXPECT_TRUE(Korvel::VFXManager::Get().GetInstances().empty());
	}

	TEST_F(LevelLayerTest, LoadingLayerIgnoresFramesAndOtherThreadsLookUps)
	{
		TestLevelLayer layer(GatedLevel("Gated_Level", R"([{"TypeID":-1,"CustomType":"BP_Gate_C"}])", 3));
		layer.OnAttach();
		myGate.WaitUntilEntered();

		Korvel::RenderQueue queue;
		layer.OnUpdate(0.1f);
		layer.OnLateUpdate(0.1f);
		layer.OnRender(queue);
		Korvel::GetActorEvent query("Door");
		layer.OnEvent(query);
		EXPECT_FALSE(query.handled);
		EXPECT_FALSE(layer.IsLoaded());

		myGate.Open();
		ASSERT_TRUE(WaitFor([&] { return layer.IsLoaded(); }));
		EXPECT_EQ(RecordingComponent::ourUpdates, 0);
		layer.OnUpdate(0.1f);
		EXPECT_EQ(RecordingComponent::ourUpdates, 1);
		EXPECT_TRUE(layer.GetScene()->FindActor("Tail2").IsValid());
		layer.OnDetach();
	}

	TEST_F(LevelLayerTest, DetachMidLoadStopsTheLoaderJoinsItAndTearsDown)
	{
		myFolder.Write("Level/Stopped_Settings.json", R"({"Skybox":"T_CM_Stopped"})");
		TestLevelLayer layer(GatedLevel("Stopped_Level", R"([{"TypeID":-1,"CustomType":"BP_Gate_C"}])", 50));
		layer.OnAttach();
		myGate.WaitUntilEntered();

		std::thread opener([this] {
			std::this_thread::sleep_for(50ms);
			myGate.Open();
		});
		layer.OnDetach();
		opener.join();

		EXPECT_FALSE(layer.IsLoaded());
		EXPECT_TRUE(layer.Hooks().empty());
		EXPECT_EQ(layer.GetScene(), nullptr);
		EXPECT_EQ(layer.GetName(), "Empty Scene Layer");
		// The stop came before the settings step.
		EXPECT_EQ(Korvel::LevelSky::Get().environmentTexture, "");
		// Every actor id the partial load drew was given back.
		EXPECT_FALSE(myRegistry.IsValidIndex(0));
	}

	TEST_F(LevelLayerTest, DestroyingALoadingLayerWaitsForItsLoader)
	{
		auto layer = std::make_unique<Korvel::LevelLayer>(GatedLevel("Dropped_Level", R"([{"TypeID":-1,"CustomType":"BP_Gate_C"}])", 5));
		layer->OnAttach();
		myGate.WaitUntilEntered();
		std::thread opener([this] {
			std::this_thread::sleep_for(20ms);
			myGate.Open();
		});
		layer.reset();
		opener.join();
	}

	TEST_F(LevelLayerTest, ExceptionOnTheLoaderIsReportedAndTheLevelCountsAsFailed)
	{
		TestLevelLayer layer(GatedLevel("Throwing_Level", R"([{"TypeID":-1,"CustomType":"BP_Throw_C"}])", 2));
		testing::internal::CaptureStdout();
		layer.OnAttach();
		const bool failed = WaitFor([&] { return layer.HasLoadFailed(); });
		const std::string output = testing::internal::GetCapturedStdout();
		ASSERT_TRUE(failed);
		EXPECT_EQ(output, "Level \"Throwing_Level\" failed to load: component type id over 255\n");
		EXPECT_FALSE(layer.IsLoaded());
		EXPECT_TRUE(layer.Hooks().empty());

		layer.OnUpdate(0.1f);
		EXPECT_EQ(RecordingComponent::ourUpdates, 0);
		layer.OnDetach();
		EXPECT_EQ(layer.GetScene(), nullptr);
	}

	TEST_F(LevelLayerTest, ReattachAfterDetachLoadsNothingAndSaysSo)
	{
		TestLevelLayer layer(MakeLevel("Once_Level", "{\"Actors\":[]}"));
		layer.OnAttach();
		ASSERT_TRUE(WaitFor([&] { return layer.IsLoaded(); }));
		layer.OnDetach();
		testing::internal::CaptureStdout();
		layer.OnAttach();
		EXPECT_NE(testing::internal::GetCapturedStdout().find("nothing is loaded"), std::string::npos);
		EXPECT_TRUE(layer.HasLoadFailed());
	}

	// Hot reloads run on the main thread between frames while a level loader
	// copies the same assets into its components (here a mesh and a particle
	// system): they wait until the load is over, the names staying queued.
	TEST_F(LevelLayerTest, ReloadsWaitForARunningLoad)
	{
		std::ifstream crate(KORVEL_SOURCE_DIR "/Assets/EngineAssets/Meshes/SM_Skybox.fbx", std::ios::binary);
		const auto cratePath = myFolder.Write("Meshes/SM_Crate.fbx", std::string(std::istreambuf_iterator<char>(crate), {}));
		const auto sparkPath = myFolder.Write("Particles/P_Spark.json", R"({"Emitters": [{"SpawnRate": 0, "Bursts": [{"Time": 0, "Count": 3}],
			"Modules": [{"Type": "Lifetime Module", "LifeTime": {"Min": 5, "Max": 5}}]}]})");
		Korvel::AssetManager& manager = *Korvel::AssetManager::Get();
		manager.Init();
		// Reloads change only live assets.
		const auto spark = manager.GetAsset<Korvel::ParticleSystemAsset>("P_Spark");
		const auto mesh = manager.GetAsset<Korvel::MeshAsset>("SM_Crate");
		ASSERT_TRUE(spark && mesh);

		std::string actors = ActorJson("Held", R"([{"TypeID":-1,"CustomType":"BP_Gate_C"}])");
		for (int i = 0; i < 12; ++i)
		{
			actors += "," + ActorJson("Placed" + std::to_string(i), R"([{"TypeID":1,"Mesh":"SM_Crate","Name":"Crate"},
				{"TypeID":-1,"CustomType":"BP_Particlecomponent_C","Properties":[{"Name":"ParticleType","Value":"P_Spark"}]}])");
		}
		TestLevelLayer layer(MakeLevel("Reload_Level", "{\"Actors\":[" + actors + "]}"));
		layer.OnAttach();
		myGate.WaitUntilEntered();
		manager.OnFileChanged(Korvel::FileWatcher::ChangeType::Modified, sparkPath);
		EXPECT_EQ(manager.ProcessPendingReloads(), 0u);

		// Frames go on asking while the rest of the level loads.
		myGate.Open();
		while (!layer.IsLoaded() && !layer.HasLoadFailed())
		{
			manager.OnFileChanged(Korvel::FileWatcher::ChangeType::Modified, sparkPath);
			manager.OnFileChanged(Korvel::FileWatcher::ChangeType::Modified, cratePath);
			manager.ProcessPendingReloads();
			std::this_thread::yield();
		}
		ASSERT_TRUE(layer.IsLoaded());
		manager.OnFileChanged(Korvel::FileWatcher::ChangeType::Modified, sparkPath);
		EXPECT_GE(manager.ProcessPendingReloads(), 1u);
		EXPECT_TRUE(layer.GetScene()->FindActor("Placed11").IsValid());
		layer.OnDetach();
	}
}
