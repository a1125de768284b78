/*
 * Checks ParseBank on bank text. The text opens with the header line "KorvelBank<tab>1", then has
 * one bus or event record per line, with blank lines and # comments skipped and CRLF endings
 * accepted. Malformed records, bad paths, out-of-range distances, duplicate event paths and bus
 * paths nested deeper than theMaxBusDepth must all yield an empty result. When an error string is
 * passed, the message starts with the number of the offending line. GetParentBusPath is checked to
 * drop the last path segment.
 */
#include <Platform/Audio/BankFile.h>

#include <gtest/gtest.h>

using namespace FMOD;

TEST(BankFile, ReadsBusesAndEvents)
{
    // The header ends in CRLF, and the music file path keeps its ../ and its space verbatim, since
    // fields split only on tabs.
    const std::string text = "KorvelBank\t1\r\n"
                             "# buses first\n"
                             "bus\tbus:/Music\n"
                             "\n"
                             "bus\tbus:/SFX/Player\n"
                             "event\tevent:/Music_level_1\t../Sounds/Music 1.ogg\t1\tbus:/Music\t0\t0\n"
                             "event\tevent:/PlatformMove\tSounds/Move.ogg\t0\tbus:/SFX\t1.5\t20\n";
    const auto bank = ParseBank(text);
    ASSERT_TRUE(bank);
    // Only declared buses are listed: bus:/SFX, the parent of bus:/SFX/Player, does not appear.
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
    // Each case breaks one rule: a space instead of a tab, version 2, non-bank bytes, a bus path
    // without the bus:/ prefix, a trailing or doubled slash, an extra field, an unknown record
    // kind, too few or too many event fields, a bad or empty event path, an empty file name, a
    // loop flag other than 0 or 1, a bus without bus:/, a negative min, a nan or trailing text in
    // max, min above max, and the same event path twice.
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

// A bus path names every parent on the way, and each is made when the bank
// loads: the depth is bounded so that a short line cannot ask for thousands
// of buses, each holding its own copy of a long path.
TEST(BankFile, BusPathsNestAtMostTheLimitDeep)
{
    // busPath(3) gives "bus:/L0/L1/L2"; the depth is the number of segments below the root.
    auto busPath = [](int aDepth) {
        std::string path = "bus:/";
        for (int i = 0; i < aDepth; ++i)
        {
            path += (i ? "/L" : "L") + std::to_string(i);
        }
        return path;
    };
    const std::string head = "KorvelBank\t1\n";
    const std::string deepest = busPath(theMaxBusDepth);
    // The deepest allowed bus is accepted both as a bus line and as an event's bus, and the bus
    // list still holds only that one declared path.
    const auto accepted = ParseBank(head + "bus\t" + deepest + "\nevent\tevent:/A\ta.ogg\t0\t" + deepest + "\t0\t0\n");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->myBuses, std::vector<std::string>{deepest});

    const std::string tooDeep = busPath(theMaxBusDepth + 1);
    // Three refusals: the bus line, an event naming the bus after a comment line, and a
    // 10000-segment path that must fail the same way without being expanded.
    for (const std::string& text : {head + "bus\t" + tooDeep + "\n", head + "# c\nevent\tevent:/A\ta.ogg\t0\t" + tooDeep + "\t0\t0\n",
                                    head + "bus\t" + busPath(10000) + "\n"})
    {
        std::string error;
        EXPECT_FALSE(ParseBank(text, &error)) << text.substr(0, 80);
        EXPECT_NE(error.find("deeper than 32 levels"), std::string::npos) << error;
        // rfind with position 0 matches only at the start, so this checks that the error begins
        // with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(ParseBank(head + "\nbus\tMusic\n", &error));
    EXPECT_EQ(error, "line 3: malformed record");
}
