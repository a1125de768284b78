#include "AssetTestSupport.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/TextureAsset.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
	using Korvel::AssetManager;
	using KorvelTest::TempAssetFolder;
	using KorvelTest::TextAsset;

	using namespace std::chrono_literals;

	// A manager over a temporary asset folder, with the ".txt" test type
	// registered ahead of the engine's own types.
	class AssetManagerTest : public ::testing::Test
	{
	protected:
		void Start()
		{
			TextAsset::ourLoads = 0;
			myManager = AssetManager::Get();
			myManager->GetRegistry().RegisterAssetType<TextAsset>({".txt"});
			myManager->Init();
		}

		void TearDown() override
		{
			AssetManager::Destroy();
		}

		// Runs the main thread's reload step until aDone holds or the time is up.
		template <class Done>
		bool PumpUntil(Done aDone, std::chrono::milliseconds aLimit = 1000ms)
		{
			const auto deadline = std::chrono::steady_clock::now() + aLimit;
			while (std::chrono::steady_clock::now() < deadline)
			{
				myManager->ProcessPendingReloads();
				if (aDone())
				{
					return true;
				}
				std::this_thread::sleep_for(10ms);
			}
			return false;
		}

		TempAssetFolder myFolder;
		AssetManager* myManager = nullptr;
	};

	TEST_F(AssetManagerTest, AModifiedFileIsReloadedInPlaceWithinASecond)
	{
		myFolder.Write("X_Rock.txt", "first");
		myFolder.Write("X_Unheld.txt", "first");
		myFolder.Write("Notes/X_Rock.md", "");
		Start();

		const auto rock = myManager->GetAsset<TextAsset>("X_Rock");
		ASSERT_TRUE(rock);
		myFolder.Rewrite("X_Rock.txt", "second");
		myFolder.Rewrite("X_Unheld.txt", "second");
		EXPECT_TRUE(PumpUntil([&] { return rock->myText == "second"; })) << rock->myText;
		EXPECT_EQ(myManager->GetAsset<TextAsset>("x_rock"), rock);
		EXPECT_EQ(TextAsset::ourLoads, 2) << "an asset nobody holds is not reloaded";

		// A reload that fails leaves the asset as it was.
		myFolder.Rewrite("X_Rock.txt", "broken");
		EXPECT_TRUE(PumpUntil([&] { return TextAsset::ourLoads == 3; }));
		EXPECT_EQ(rock->myText, "second");

		// Any watched file with the stem of a live asset reloads that asset
		// from its own registered file.
		myFolder.Write("X_Rock.txt", "third");
		myFolder.Rewrite("Notes/X_Rock.md", "");
		EXPECT_TRUE(PumpUntil([&] { return rock->myText == "third"; }));
	}

	TEST_F(AssetManagerTest, IgnoredFilesNeverReload)
	{
		myFolder.Write("X_Rock.txt", "rock");
		myFolder.Write("Gameplay/GameplayJSONS/X_Tune.txt", "tune");
		myFolder.Write("X_Sentinel.txt", "before");
		Start();

		const auto rock = myManager->GetAsset<TextAsset>("X_Rock");
		const auto tune = myManager->GetAsset<TextAsset>("X_Tune");
		const auto sentinel = myManager->GetAsset<TextAsset>("X_Sentinel");
		ASSERT_TRUE(rock && tune && sentinel) << "the scan registers ignored folders too";

		myFolder.Rewrite("X_Rock.ini", "");
		myFolder.Rewrite("Gameplay/GameplayJSONS/X_Tune.txt", "changed");
		// Written last: once its reload is seen, the others were polled too.
		myFolder.Rewrite("X_Sentinel.txt", "after");
		ASSERT_TRUE(PumpUntil([&] { return sentinel->myText == "after"; }));
		EXPECT_EQ(tune->myText, "tune");
		EXPECT_EQ(TextAsset::ourLoads, 4);
	}

	TEST_F(AssetManagerTest, AddedAndRemovedFiles)
	{
		myFolder.Write("A/X_Rock.txt", "a");
		myFolder.Write("X_Doomed.txt", "doomed");
		Start();

		auto doomed = myManager->GetAsset<TextAsset>("X_Doomed");
		std::filesystem::remove(myFolder.Root() / "X_Doomed.txt");
		myFolder.Write("B/X_Rock.txt", "b");
		myFolder.Write("X_New.txt", "new");

		ASSERT_TRUE(PumpUntil([&] { return myManager->GetRegistry().FindPath("X_New").has_value(); }));
		EXPECT_EQ(TextAsset::ourLoads, 1) << "registered, not loaded";
		const auto added = myManager->GetAsset<TextAsset>("X_New");
		ASSERT_TRUE(added);
		EXPECT_EQ(added->myText, "new");
		EXPECT_EQ(myManager->GetAsset<TextAsset>("X_Rock")->myText, "a");

		EXPECT_EQ(doomed->myText, "doomed");
		EXPECT_EQ(myManager->GetAsset<TextAsset>("X_Doomed"), doomed);
		doomed.reset();
		EXPECT_FALSE(myManager->GetAsset<TextAsset>("X_Doomed"));
	}

	// Editors save by deleting a file and writing it anew: the watcher then
	// reports the file put back as added, and its live asset reloads as for
	// a changed file. The watcher's reports are waited on by polling it here
	// (a poll holds the watcher's lock, so the thread's polls cannot
	// interleave with it).
	TEST_F(AssetManagerTest, ARegisteredFileDeletedAndPutBackReloadsItsLiveAsset)
	{
		myFolder.Write("Materials/X_Grass.txt", "green");
		myFolder.Write("X_Unheld.txt", "first");
		Start();
		const auto grass = myManager->GetAsset<TextAsset>("X_Grass");
		ASSERT_TRUE(grass);

		std::filesystem::remove(myFolder.Root() / "Materials/X_Grass.txt");
		std::filesystem::remove(myFolder.Root() / "X_Unheld.txt");
		myManager->GetFileWatcher().Poll();
		myManager->ProcessPendingReloads();
		EXPECT_EQ(grass->myText, "green") << "a deleted file's live asset stays usable";

		myFolder.Write("Materials/X_Grass.txt", "yellow");
		myFolder.Write("X_Unheld.txt", "second");
		myManager->GetFileWatcher().Poll();
		testing::internal::CaptureStdout();
		myManager->ProcessPendingReloads();
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(grass->myText, "yellow");
		EXPECT_EQ(output, "Reloaded \"X_Grass\" from " + (myFolder.Root() / "Materials/X_Grass.txt").string() + "\n");
		EXPECT_EQ(TextAsset::ourLoads, 2) << "an asset nobody holds is not reloaded";
		EXPECT_EQ(myManager->GetAsset<TextAsset>("X_Unheld")->myText, "second");
	}

	TEST_F(AssetManagerTest, DefaultsMissingFromTheFolderAreEmpty)
	{
		Start();
		EXPECT_FALSE(myManager->GetDefaultMaterial());
		EXPECT_FALSE(myManager->GetDefaultSkyboxMaterial());
		EXPECT_FALSE(myManager->GetDefaultSkyboxMesh());
		EXPECT_FALSE(myManager->GetDefaultAlbedoTexture());
		EXPECT_FALSE(myManager->GetDefaultCubeMap());
		EXPECT_FALSE(myManager->GetAsset<TextAsset>("X_Nothing"));
		EXPECT_EQ(myManager->GetRegistry().GetEntryCount(), 0u);
	}

	TEST_F(AssetManagerTest, TheRepositoryAssetFolderHoldsTheDefaultFiles)
	{
		Korvel::SetAssetRoot(KORVEL_SOURCE_DIR "/Assets");
		Start();
		const std::pair<const char*, const char*> defaults[] = {
			{"T_Default_C", ".dds"}, {"T_Default_FX", ".dds"}, {"T_Default_M", ".dds"},
			{"T_Default_N", ".dds"}, {"T_CM_Default", ".dds"},
			{"T_S_Cursor_C", ".bmp"}, {"T_S_GamepadCursor_C", ".bmp"},
		};
		for (const auto& [name, extension] : defaults)
		{
			const auto path = myManager->GetRegistry().FindPath(name);
			ASSERT_TRUE(path) << name;
			EXPECT_EQ(path->stem(), name);
			EXPECT_EQ(path->extension(), extension);
		}
	}

	TEST_F(AssetManagerTest, ThreadsShareOneObjectPerNameWhileFilesArrive)
	{
		for (int i = 0; i < 8; ++i)
		{
			myFolder.Write("X_Shared" + std::to_string(i) + ".txt", std::to_string(i));
		}
		Start();

		std::vector<std::shared_ptr<TextAsset>> firstSeen(8);
		std::vector<std::vector<std::shared_ptr<TextAsset>>> results(4);
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; ++t)
		{
			threads.emplace_back([&, t] {
				for (int round = 0; round < 50; ++round)
				{
					for (int i = 0; i < 8; ++i)
					{
						results[t].push_back(myManager->GetAsset<TextAsset>("X_Shared" + std::to_string(i)));
					}
				}
			});
		}
		for (int i = 0; i < 20; ++i)
		{
			myFolder.Write("Arrivals/X_Arrival" + std::to_string(i) + ".txt", "");
			myManager->ProcessPendingReloads();
		}
		for (std::thread& thread : threads)
		{
			thread.join();
		}
		// Every result for a name is the same object: the first one stays
		// live because each thread holds all its results.
		for (const auto& perThread : results)
		{
			for (std::size_t k = 0; k < perThread.size(); ++k)
			{
				ASSERT_TRUE(perThread[k]);
				auto& first = firstSeen[k % 8];
				if (!first)
				{
					first = perThread[k];
				}
				EXPECT_EQ(perThread[k], first);
			}
		}
	}
}
