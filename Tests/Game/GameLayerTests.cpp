// The level table: the order of the levels and their music.
#include "Game/LevelTable.h"

#include <gtest/gtest.h>

namespace
{
	TEST(LevelTable, EachLevelHasItsMusicAndTheThirdLeadsBackToTheFirst)
	{
		struct Case
		{
			const char* level;
			const char* music;
			const char* next;
			const char* nextMusic;
		};
		const Case cases[] = {
			{ "L_Level_01_Level", "event:/Music_level_1", "L_Level2_Level", "event:/Music_level_2" },
			{ "L_Level2_Level", "event:/Music_level_2", "L_Level_03_Level", "event:/Music_level_3" },
			{ "L_Level_03_Level", "event:/Music_level_3", "L_Level_01_Level", "event:/Music_level_1" },
		};
		for (const Case& test : cases)
		{
			const LevelEntry* entry = FindLevelEntry(test.level);
			ASSERT_NE(entry, nullptr) << test.level;
			EXPECT_EQ(entry->music, test.music);
			EXPECT_EQ(entry->nextLevel, test.next);
			EXPECT_EQ(entry->nextMusic, test.nextMusic);
			// Every next level is itself in the table.
			EXPECT_NE(FindLevelEntry(entry->nextLevel), nullptr);
		}
		for (const char* unknown : { "l_level_01_level", "L_PhysicsGym_Level", "" })
		{
			EXPECT_EQ(FindLevelEntry(unknown), nullptr) << unknown;
			EXPECT_FALSE(ChangeToNextLevel(unknown));
		}
	}
}
