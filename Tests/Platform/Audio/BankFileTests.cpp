#include <Platform/Audio/BankFile.h>

#include <gtest/gtest.h>

using namespace FMOD;

TEST(BankFile, ReadsBusesAndEvents)
{
    const std::string text = "KorvelBank\t1\r\n"
                             "# buses first\n"
                             "bus\tbus:/Music\n"
                             "\n"
                             "bus\tbus:/SFX/Player\n"
                             "event\tevent:/Music_level_1\t../Sounds/Music 1.ogg\t1\tbus:/Music\t0\t0\n"
                             "event\tevent:/PlatformMove\tSounds/Move.ogg\t0\tbus:/SFX\t1.5\t20\n";
    const auto bank = ParseBank(text);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->myBuses, (std::vector<std::string>{"bus:/Music", "bus:/SFX/Player"}));
    ASSERT_EQ(bank->myEvents.size(), 2u);
    const BankEventEntry& music = bank->myEvents[0];
    EXPECT_EQ(music.myPath, "event:/Music_level_1");
    EXPECT_EQ(music.myAudioFile, "../Sounds/Music 1.ogg");
    EXPECT_TRUE(music.myLoop);
    EXPECT_EQ(music.myBus, "bus:/Music");
    EXPECT_EQ(music.myMaxDistance, 0.0f);
    const BankEventEntry& move = bank->myEvents[1];
    EXPECT_FALSE(move.myLoop);
    EXPECT_FLOAT_EQ(move.myMinDistance, 1.5f);
    EXPECT_FLOAT_EQ(move.myMaxDistance, 20.0f);
}

TEST(BankFile, EmptyBankHasNoRecords)
{
    const auto bank = ParseBank("KorvelBank\t1\n");
    ASSERT_TRUE(bank);
    EXPECT_TRUE(bank->myBuses.empty());
    EXPECT_TRUE(bank->myEvents.empty());
}

TEST(BankFile, RejectsMalformedText)
{
    const std::string head = "KorvelBank\t1\n";
    const std::string cases[] = {
        "",
        "KorvelBank 1\n",
        "KorvelBank\t2\n",
        "RIFF....WAVE",
        head + "bus\tMusic\n",
        head + "bus\tbus:/Music/\n",
        head + "bus\tbus:/A//B\n",
        head + "bus\tbus:/Music\textra\n",
        head + "track\tevent:/A\ta.ogg\t0\tbus:/\t0\t0\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t0\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t0\t0\t0\n",
        head + "event\tA\ta.ogg\t0\tbus:/\t0\t0\n",
        head + "event\tevent:/\ta.ogg\t0\tbus:/\t0\t0\n",
        head + "event\tevent:/A\t\t0\tbus:/\t0\t0\n",
        head + "event\tevent:/A\ta.ogg\tyes\tbus:/\t0\t0\n",
        head + "event\tevent:/A\ta.ogg\t0\tSFX\t0\t0\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t-1\t0\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t0\tnan\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t0\t20x\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t20\t10\n",
        head + "event\tevent:/A\ta.ogg\t0\tbus:/\t0\t0\nevent\tevent:/A\tb.ogg\t0\tbus:/\t0\t0\n",
    };
    for (const std::string& text : cases)
    {
        EXPECT_FALSE(ParseBank(text)) << text;
    }
}

TEST(BankFile, ParentBusPaths)
{
    const std::pair<std::string, std::string> cases[] = {
        {"bus:/", ""},
        {"bus:/Music", "bus:/"},
        {"bus:/SFX/Player", "bus:/SFX"},
        {"bus:/A/B/C", "bus:/A/B"},
    };
    for (const auto& [path, parent] : cases)
    {
        EXPECT_EQ(GetParentBusPath(path), parent) << path;
    }
}
