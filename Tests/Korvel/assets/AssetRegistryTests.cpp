#include "AssetTestSupport.h"

#include <Korvel/assets/AssetRegistry.h>
#include <Korvel/assets/LoadFault.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
	using KorvelTest::OtherTextAsset;
	using KorvelTest::SubTextAsset;
	using KorvelTest::TempAssetFolder;
	using KorvelTest::TextAsset;

	class AssetRegistryTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			TextAsset::ourLoads = 0;
			myRegistry.RegisterAssetType<SubTextAsset>({".txt"});
			myRegistry.RegisterAssetType<TextAsset>({".TXT"});
			myRegistry.RegisterAssetType<OtherTextAsset>({".txt"});
		}

		TempAssetFolder myFolder;
		Korvel::AssetRegistry myRegistry;
	};

	TEST_F(AssetRegistryTest, ScanKeepsTheFirstFileOfANameInSortedOrder)
	{
		// Created in reverse so that creation order cannot stand in for
		// sorted order.
		myFolder.Write("Textures/X_Rock.txt", "new");
		myFolder.Write("Old/X_Rock.txt", "old");
		myFolder.Write("Z/X_Hero.json", "");
		myFolder.Write("A/X_Hero.TXT", "hero");
		myFolder.Write("X_Level.Txt", "level");
		myFolder.Write(".txt", "");
		myFolder.Write("X_Notes.md", "");
		myFolder.Write("X_Config.ini", "");
		myFolder.Write("A.B.txt", "");
		myRegistry.ScanAssetRoot();

		const std::filesystem::path root = Korvel::GetAssetRootPath();
		EXPECT_EQ(myRegistry.FindPath("x_rock"), root / "Old/X_Rock.txt");
		EXPECT_EQ(myRegistry.FindPath("X_HERO"), root / "A/X_Hero.TXT");
		EXPECT_EQ(myRegistry.FindPath("x_level"), root / "X_Level.Txt");
		EXPECT_EQ(myRegistry.FindPath("A.B"), root / "A.B.txt");
		EXPECT_FALSE(myRegistry.FindPath(".txt"));
		EXPECT_FALSE(myRegistry.FindPath("X_Notes"));
		EXPECT_FALSE(myRegistry.FindPath("X_Config"));
		EXPECT_EQ(myRegistry.GetEntryCount(), 4u);
		// The scan records names only.
		EXPECT_EQ(TextAsset::ourLoads, 0);

		// The first file stays the asset of its name after it is deleted.
		std::filesystem::remove(root / "Old/X_Rock.txt");
		myRegistry.RegisterFile(root / "Textures/X_Rock.txt");
		EXPECT_EQ(myRegistry.FindPath("X_Rock"), root / "Old/X_Rock.txt");
		EXPECT_FALSE(myRegistry.GetAsset<TextAsset>("X_Rock"));
	}

	TEST_F(AssetRegistryTest, MissingRootGivesAnEmptyRegistry)
	{
		Korvel::SetAssetRoot((myFolder.Root() / "missing").string());
		myRegistry.ScanAssetRoot();
		EXPECT_EQ(myRegistry.GetEntryCount(), 0u);
	}

	TEST_F(AssetRegistryTest, LookupIgnoresCaseButNamingRulesDoNot)
	{
		myFolder.Write("X_Rock.txt", "rock");
		myFolder.Write("Y_Other.txt", "other");
		myRegistry.ScanAssetRoot();

		// Found by a differently cased name, refused by the rule.
		EXPECT_FALSE(myRegistry.GetAsset<TextAsset>("x_rock"));
		const auto rock = myRegistry.GetAsset<TextAsset>("X_ROCK");
		ASSERT_TRUE(rock);
		EXPECT_EQ(rock->myText, "rock");
		EXPECT_EQ(rock->GetName(), "X_ROCK");
		// Later requests in any case share the object and keep its name.
		EXPECT_EQ(myRegistry.GetAsset<TextAsset>("x_rock"), rock);
		EXPECT_EQ(rock->GetName(), "X_ROCK");

		// A derived type answers a request for its base, not the reverse.
		myFolder.Write("X_SubRock.txt", "sub");
		myRegistry.RegisterFile(myFolder.Root() / "X_SubRock.txt");
		EXPECT_FALSE(myRegistry.GetAsset<SubTextAsset>("X_Rock"));
		const auto sub = myRegistry.GetAsset<TextAsset>("X_SubRock");
		EXPECT_TRUE(std::dynamic_pointer_cast<SubTextAsset>(sub));

		// A later factory of the extension takes what earlier ones refuse.
		EXPECT_TRUE(myRegistry.GetAsset<OtherTextAsset>("Y_Other"));
		EXPECT_TRUE(myRegistry.GetAsset<Korvel::Asset>("Y_Other"));
	}

	TEST_F(AssetRegistryTest, UnknownNamesAndWrongTypesGiveNothing)
	{
		myFolder.Write("X_Rock.txt", "rock");
		myRegistry.ScanAssetRoot();

		EXPECT_FALSE(myRegistry.GetAsset<TextAsset>("X_Missing"));
		EXPECT_EQ(myRegistry.GetEntryCount(), 1u);

		// Not live: each wrong-type request loads the file and drops it.
		EXPECT_FALSE(myRegistry.GetAsset<OtherTextAsset>("X_Rock"));
		EXPECT_FALSE(myRegistry.GetAsset<OtherTextAsset>("X_Rock"));
		EXPECT_EQ(TextAsset::ourLoads, 2);

		// Live: a wrong-type request costs a lookup only.
		const auto rock = myRegistry.GetAsset<TextAsset>("X_Rock");
		EXPECT_FALSE(myRegistry.GetAsset<OtherTextAsset>("X_Rock"));
		EXPECT_EQ(TextAsset::ourLoads, 3);
	}

	TEST_F(AssetRegistryTest, AssetsAreSharedWhileHeldAndReadAgainAfterRelease)
	{
		const auto path = myFolder.Write("X_Rock.txt", "first");
		myRegistry.ScanAssetRoot();

		auto first = myRegistry.GetAsset<TextAsset>("X_Rock");
		auto second = myRegistry.GetAsset<TextAsset>("X_Rock");
		ASSERT_TRUE(first);
		EXPECT_EQ(first, second);
		EXPECT_EQ(TextAsset::ourLoads, 1);

		std::weak_ptr<TextAsset> watch = first;
		first.reset();
		second.reset();
		EXPECT_TRUE(watch.expired()) << "the registry must not keep assets alive";

		myFolder.Write("X_Rock.txt", "second");
		const auto again = myRegistry.GetAsset<TextAsset>("X_Rock");
		ASSERT_TRUE(again);
		EXPECT_EQ(again->myText, "second");
		EXPECT_EQ(TextAsset::ourLoads, 2);
	}

	TEST_F(AssetRegistryTest, ReloadChangesTheLiveObjectAndAFailedReloadKeepsIt)
	{
		myFolder.Write("X_Rock.txt", "first");
		myRegistry.ScanAssetRoot();

		EXPECT_FALSE(myRegistry.Reload("X_Rock")) << "nothing holds it";
		EXPECT_FALSE(myRegistry.Reload("X_Unknown"));

		const auto rock = myRegistry.GetAsset<TextAsset>("X_Rock");
		myFolder.Write("X_Rock.txt", "second");
		EXPECT_TRUE(myRegistry.Reload("x_rock"));
		EXPECT_EQ(rock->myText, "second");
		EXPECT_EQ(myRegistry.GetAsset<TextAsset>("X_Rock"), rock);

		myFolder.Write("X_Rock.txt", "broken");
		EXPECT_FALSE(myRegistry.Reload("X_Rock"));
		EXPECT_EQ(rock->myText, "second");
	}

	TEST_F(AssetRegistryTest, RegisterFileAddsNewNamesOnly)
	{
		myFolder.Write("A/X_Rock.txt", "a");
		myRegistry.ScanAssetRoot();
		const std::filesystem::path root = Korvel::GetAssetRootPath();

		const auto newcomer = myFolder.Write("B/X_Rock.txt", "b");
		EXPECT_FALSE(myRegistry.IsFileRegistered(newcomer));
		myRegistry.RegisterFile(newcomer);
		EXPECT_EQ(myRegistry.FindPath("X_Rock"), root / "A/X_Rock.txt");

		// Identity, not text: the same file spelled another way is registered.
		EXPECT_TRUE(myRegistry.IsFileRegistered(myFolder.Root() / "B/../A/X_Rock.txt"));

		const auto added = myFolder.Write("C/X_New.txt", "new");
		myRegistry.RegisterFile(added);
		myRegistry.RegisterFile(myFolder.Root() / "C/X_Gone.txt");
		myRegistry.RegisterFile(myFolder.Write("C/X_Skip.png", ""));
		EXPECT_TRUE(myRegistry.IsFileRegistered(added));
		EXPECT_FALSE(myRegistry.FindPath("X_Gone"));
		EXPECT_FALSE(myRegistry.FindPath("X_Skip"));
		EXPECT_EQ(TextAsset::ourLoads, 0);
		const auto loaded = myRegistry.GetAsset<TextAsset>("X_New");
		ASSERT_TRUE(loaded);
		EXPECT_EQ(loaded->myText, "new");

		EXPECT_TRUE(myRegistry.IsRegisteredExtension(".TxT"));
		EXPECT_FALSE(myRegistry.IsRegisteredExtension(".png"));
	}

	// A ".log" type for names beginning "F_" whose reader prints its own line
	// when it refuses a file ("broken"), and whose file may name another asset
	// it loads first ("needs F_Other").
	class ReportingAsset : public Korvel::Asset
	{
	public:
		static inline Korvel::AssetRegistry* ourRegistry = nullptr;

		bool Load(const std::filesystem::path& aPath) override
		{
			if (!Korvel::StartsWith(myName, "F_"))
			{
				return false;
			}
			std::ifstream file(aPath, std::ios::binary);
			std::string text(std::istreambuf_iterator<char>(file), {});
			if (text.starts_with("needs "))
			{
				(void)ourRegistry->GetAsset<ReportingAsset>(text.substr(6));
			}
			else if (text == "broken")
			{
				Korvel::ReportLoadFault("the text is broken", "Reporting asset " + myName + ": the text is broken");
				return false;
			}
			myText = std::move(text);
			return true;
		}

		std::string myText;
	};

	// A reader's own refusal line is printed by a first load, and replaced by
	// the reload's one line when the file of a live asset is refused; loads of
	// other assets that a reload sets off keep their own lines.
	TEST_F(AssetRegistryTest, AReloadSaysTheReadersFaultInItsOneLine)
	{
		ReportingAsset::ourRegistry = &myRegistry;
		myRegistry.RegisterAssetType<ReportingAsset>({".log"});
		const std::filesystem::path live = myFolder.Write("F_Live.log", "good");
		const std::filesystem::path other = myFolder.Write("F_Other.log", "broken");
		myRegistry.ScanAssetRoot();

		testing::internal::CaptureStdout();
		EXPECT_FALSE(myRegistry.GetAsset<ReportingAsset>("F_Other"));
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reporting asset F_Other: the text is broken\n");

		const auto asset = myRegistry.GetAsset<ReportingAsset>("F_Live");
		ASSERT_TRUE(asset);
		myFolder.Write("F_Live.log", "broken");
		testing::internal::CaptureStdout();
		EXPECT_FALSE(myRegistry.Reload("F_Live"));
		EXPECT_EQ(testing::internal::GetCapturedStdout(),
			"Could not reload \"F_Live\" from " + live.string() + ": the text is broken; the last good content stays\n");
		EXPECT_EQ(asset->myText, "good");

		myFolder.Write("F_Live.log", "needs F_Other");
		testing::internal::CaptureStdout();
		EXPECT_TRUE(myRegistry.Reload("F_Live"));
		EXPECT_EQ(testing::internal::GetCapturedStdout(),
			"Reporting asset F_Other: the text is broken\nReloaded \"F_Live\" from " + live.string() + "\n");

		// Outside any reload a fault that only a reload would say stays silent.
		testing::internal::CaptureStdout();
		Korvel::NoteLoadFault("nobody hears this");
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		ReportingAsset::ourRegistry = nullptr;
	}
}
