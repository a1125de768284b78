#include <Korvel/core/CountingSemaphore.h>
#include <Korvel/core/DebugKeys.h>
#include <Korvel/core/Timer.h>
#include <Korvel/core/Utilities.h>
#include <Korvel/input/Input.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Korvel;

TEST(ParseHexUInt64, Cases)
{
    const struct { const char* text; uint64_t value; } cases[] = {
        { "3F25-04E0", 0x3F2504E0ull },
        { "{3F25}", 0 },
        { "1FXYZ", 0x1F },
        { "", 0 },
        { " - -\t", 0 },
        { "10000000000000000", 0 },          // 2^64 does not fit
        { "FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull },
        { "0x1A", 0x1A },
        { " 6F9619FF-8B86-D011-B42D-00C04FC964FF", 0 }, // 32 digits overflow
        { "6f96 19ff", 0x6F9619FFull },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParseHexUInt64(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(WideStrings, ConvertBothWays)
{
    EXPECT_EQ(ToWideString(""), L"");
    EXPECT_EQ(ToNarrowString(L""), "");
    EXPECT_EQ(ToWideString("\xC3\xA9"), std::wstring(1, wchar_t(0xE9)));
    // Beyond the basic plane: a surrogate pair, as UTF-16 has it.
    EXPECT_EQ(ToWideString("\xF0\x9F\x98\x80"), (std::wstring{ wchar_t(0xD83D), wchar_t(0xDE00) }));
    const std::string mixed = "Korvel \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(ToNarrowString(ToWideString(mixed)), mixed);
    // Malformed bytes become the replacement character.
    EXPECT_EQ(ToWideString("a\xFF" "b"), (std::wstring{ L'a', wchar_t(0xFFFD), L'b' }));
    EXPECT_EQ(ToWideString("\xC3"), std::wstring(1, wchar_t(0xFFFD)));
}

TEST(Timer, DeltaAndTotal)
{
    Timer timer;
    timer.Reset();
    EXPECT_EQ(timer.GetTotalTime(), 0.0);
    EXPECT_GE(timer.GetDeltaTime(), 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.Update();
    const float first = timer.GetDeltaTime();
    EXPECT_GE(first, 0.019f);
    EXPECT_LT(first, 2.0f);
    timer.Update();
    EXPECT_DOUBLE_EQ(timer.GetTotalTime(), static_cast<double>(first) + static_cast<double>(timer.GetDeltaTime()));
}

TEST(Utilities, ExecutableDirectoryAndClock)
{
    const auto directory = GetExecutableDirectory();
    EXPECT_TRUE(std::filesystem::exists(directory / "UtilitiesTests"));
    const int64_t a = GetTimeMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(GetTimeMilliseconds() - a, 5);
}

TEST(CountingSemaphore, ReleaseStopsAtTheMaximum)
{
    CountingSemaphore semaphore(0, 3);
    EXPECT_FALSE(semaphore.TryAcquire());
    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(semaphore.Release());
    EXPECT_FALSE(semaphore.Release());
    EXPECT_EQ(semaphore.GetCount(), 3);
    semaphore.Acquire();
    EXPECT_EQ(semaphore.GetCount(), 2);
}

namespace
{
    struct DebugKeyCase
    {
        std::vector<SDL_Keycode> keys;
        std::vector<std::string> calls;
    };
}

TEST(DebugKeys, LaterKeyOfAPairWins)
{
    const DebugKeyCase cases[] = {
        { { SDLK_F5, SDLK_F6 }, { "view+" } },
        { { SDLK_F6, SDLK_F5 }, { "view+" } },
        { { SDLK_F5 }, { "view-" } },
        { { SDLK_F3, SDLK_F4 }, { "tone+" } },
        { { SDLK_F3 }, { "tone-" } },
        { { SDLK_F8, SDLK_F2, SDLK_F1 }, { "bloom", "ssao", "fxaa" } },
        { { SDLK_F7, SDLK_F9 }, {} },
    };
    for (const auto& c : cases)
    {
        Input input;
        Input::SetInstance(&input);
        std::vector<std::string> calls;
        DebugKeys keys({
            [&](bool aForward) { calls.push_back(aForward ? "view+" : "view-"); },
            [&] { calls.push_back("bloom"); },
            [&] { calls.push_back("ssao"); },
            [&](bool aForward) { calls.push_back(aForward ? "tone+" : "tone-"); },
            [&] { calls.push_back("fxaa"); },
        });
        for (SDL_Keycode key : c.keys)
        {
            PlatformEvent e;
            e.type = PlatformEvent::Type::KeyDown;
            e.keycode = key;
            input.ProcessEvent(e);
        }
        keys.Update();
        EXPECT_EQ(calls, c.calls) << c.keys.size() << " keys";
        // Held into the next frame: nothing fires again.
        input.EndFrame();
        calls.clear();
        keys.Update();
        EXPECT_TRUE(calls.empty());
        Input::SetInstance(nullptr);
    }
}
