/*
 * Tests the global asset root: how the raw and absolute root paths relate, how GetAssetPath joins
 * names onto the root, how FindAssetFile matches a folder, and how DescribeAssetRootProblem
 * reports a bad root. Each test that sets the root itself puts it back to "" at the end, and
 * TempAssetFolder does the same when it is destroyed, so later tests start from the default root.
 */
#include "AssetTestSupport.h"

#include <Korvel/assets/AssetPaths.h>

#include <gtest/gtest.h>

namespace
{
	using KorvelTest::TempAssetFolder;

	TEST(AssetPaths, RawRootKeepsRelativePartsAndAbsoluteRootResolvesThem)
	{
		Korvel::SetAssetRoot("../../Assets");
		const std::filesystem::path raw = Korvel::GetRawAssetRootPath();
		EXPECT_TRUE(Korvel::EndsWith(raw.string(), "/../../Assets")) << raw;
		const std::filesystem::path absolute = Korvel::GetAssetRootPath();
		EXPECT_TRUE(absolute.is_absolute());
		EXPECT_EQ(absolute.string().find(".."), std::string::npos) << absolute;
		// The absolute root is the raw path lexically normalised, so the raw root is absolute too
		// but keeps its ".." parts as written.
		EXPECT_EQ(absolute, raw.lexically_normal());

		// Names are joined onto the raw root, not the normalised one.
		EXPECT_EQ(Korvel::GetAssetPath("Level"), raw / "Level");
		// An absolute argument replaces the root when joined, so it comes back unchanged.
		EXPECT_EQ(Korvel::GetAssetPath("/tmp/T_Rock_C.dds"), std::filesystem::path("/tmp/T_Rock_C.dds"));
		Korvel::SetAssetRoot("");
	}

	TEST(AssetPaths, FindAssetFileMatchesTheEndOfAFolderPathAsPlainText)
	{
		TempAssetFolder folder;
		folder.Write("EngineAssets/Font/F.txt", "");
		folder.Write("A/MyParticles/x.txt", "");
		folder.Write("B/Particles/x.txt", "");
		// A plain file whose path ends in "Particles" is skipped, because only folders can match.
		folder.Write("C/Particles", "a file, never matched");
		folder.Write("D/Level1/x.txt", "");
		folder.Write("D/Level1X/x.txt", "");
		folder.Write("E/a+b(/x.txt", "");

		const std::filesystem::path root = Korvel::GetAssetRootPath();
		struct Case
		{
			const char* pattern;
			std::filesystem::path expected;
		};
		// An empty pattern gives the root itself, and the "engineassets\\font" case shows that
		// case and backslashes are ignored.
		const Case cases[] = {
			{"", root},
			{"EngineAssets/Font", root / "EngineAssets/Font"},
			{"engineassets\\font", root / "EngineAssets/Font"},
			// The match may begin inside a folder name; the sorted walk meets
			// A/MyParticles before B/Particles.
			{"Particles", root / "A/MyParticles"},
			{"B/Particles", root / "B/Particles"},
			// Text, not an expression: "." is a dot, "(" needs no balance.
			{"Level.", {}},
			{".*", {}},
			{"a+b(", root / "E/a+b("},
			{"NoSuchFolder", {}},
		};
		for (const Case& c : cases)
		{
			EXPECT_EQ(Korvel::FindAssetFile(c.pattern), c.expected) << "pattern " << c.pattern;
		}
	}

	TEST(AssetPaths, AnUnusableRootIsDescribed)
	{
		TempAssetFolder folder;
		folder.Write("AFile", "x");
		const std::filesystem::path root = Korvel::GetAssetRootPath();
		// A root that exists and is a folder is described by an empty string.
		EXPECT_EQ(Korvel::DescribeAssetRootProblem(), "");
		struct Case { std::string root; const char* problem; };
		for (const Case& c : { Case{ (root / "Missing").string(), "does not exist" }, Case{ (root / "AFile").string(), "is not a folder" } })
		{
			Korvel::SetAssetRoot(c.root);
			EXPECT_EQ(Korvel::DescribeAssetRootProblem(), c.problem) << c.root;
		}
		Korvel::SetAssetRoot("");
	}

	TEST(AssetPaths, FindAssetFileOfAMissingRootFindsNothing)
	{
		Korvel::SetAssetRoot("/nonexistent/korvel-assets");
		// A missing root gives an empty path instead of a match.
		EXPECT_EQ(Korvel::FindAssetFile("Level"), std::filesystem::path());
		Korvel::SetAssetRoot("");
	}
}
