/*
 * Tests the static AudioEngine over banks written as text at run time. SetUp writes two WAV files
 * of constant level (short.wav at 0.5 and loop.wav at 0.25, as the mixed values below show), a
 * Master bank with four events, and a strings bank that holds only buses. Tests create the engine
 * on the Desktop folder, load banks by name, and make instances by event path or by registered id.
 * They then read what is audible through Mix, which is the only thing that moves sound forward,
 * one left and one right float per frame. Instances that have ended or been released leave the
 * live count only once Update has run.
 */
#include "../../Platform/Audio/AudioTestFiles.h"

#include <Korvel/audio/AudioEngine.h>

#include <gtest/gtest.h>

using Korvel::AudioEngine;
using Korvel::AudioEventHandle;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    class AudioEngineTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Set before any Create, so the core system is made with manual output and plays only
            // when Mix pulls frames.
            FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
            AudioTest::WriteConstantWav(myFolder / "Sounds/short.wav", 0.5f, 480);
            AudioTest::WriteConstantWav(myFolder / "Sounds/loop.wav", 0.25f, 64);
            // Near is the only event given distances. With 0 and 20, a sound 10 units away is half
            // way out, as the position test expects.
            const std::string events =
                AudioTest::EventLine("event:/MenuHover", "../Sounds/short.wav", false, "bus:/SFX") +
                AudioTest::EventLine("event:/MenuSelect", "../Sounds/short.wav", false, "bus:/SFX") +
                AudioTest::EventLine("event:/Music", "../Sounds/loop.wav", true, "bus:/Music") +
                AudioTest::EventLine("event:/Near", "../Sounds/short.wav", false, "bus:/SFX", 0.0f, 20.0f);
            // Master.bank declares only the SFX bus; Music appears in the strings bank, which has
            // no events.
            AudioTest::WriteText(myFolder / "Desktop/Master.bank", AudioTest::BankText({"bus:/SFX"}, events));
            AudioTest::WriteText(myFolder / "Desktop/Master.strings.bank",
                                 AudioTest::BankText({"bus:/Music", "bus:/SFX"}, ""));
        }

        bool CreateAndLoad()
        {
            // LoadBank runs only if Create succeeded.
            return AudioEngine::Create((myFolder / "Desktop").string()) && AudioEngine::LoadBank("Master.bank", 0);
        }

        std::vector<float> Mix(int aFrames)
        {
            // Two floats per frame, left then right.
            std::vector<float> out(static_cast<std::size_t>(aFrames) * 2);
            // Mixes exactly aFrames frames of everything playing. A failed mix fails the test, but
            // the buffer is still returned.
            EXPECT_EQ(AudioEngine::GetCoreSystem()->mixOutput(out.data(), aFrames), FMOD_OK);
            return out;
        }

        AudioTest::TempFolder myFolder;
    };
}

TEST_F(AudioEngineTest, BankFolderEndsInExactlyOneSeparator)
{
    const std::string folder = (myFolder / "Desktop").string();
    const std::pair<std::string, std::string> cases[] = {
        {folder, folder + "/"},
        {folder + "/", folder + "/"},
        {"", ""},
    };
    // Create is called again each time. The stored folder gets a "/" only when one is missing, and
    // an empty folder stays empty.
    for (const auto& [given, stored] : cases)
    {
        ASSERT_TRUE(AudioEngine::Create(given));
        EXPECT_EQ(AudioEngine::GetBankFolder(), stored);
    }
    // With no folder, bank names are used as they stand.
    EXPECT_TRUE(AudioEngine::LoadBank((myFolder / "Desktop/Master.bank").string(), 0));
    EXPECT_TRUE(AudioEngine::CreateInstance("event:/MenuHover").IsValid());
}

TEST_F(AudioEngineTest, BankLoadsOnceByName)
{
    ASSERT_TRUE(CreateAndLoad());
    const AudioEventHandle first = AudioEngine::CreateInstance("event:/MenuHover");
    // The file is not read again, so its loss does not matter and the
    // event's instance numbering carries on.
    std::filesystem::remove(myFolder / "Desktop/Master.bank");
    EXPECT_TRUE(AudioEngine::LoadBank("Master.bank", 0));
    EXPECT_EQ(first.GetInstanceId(), 0);
    EXPECT_EQ(AudioEngine::CreateInstance("event:/MenuHover").GetInstanceId(), 1);
    // A bank that was never loaded and has no file is refused.
    EXPECT_FALSE(AudioEngine::LoadBank("Other.bank", 0));
}

TEST_F(AudioEngineTest, ReloadedEventRestartsItsNumbering)
{
    ASSERT_TRUE(CreateAndLoad());
    const AudioEventHandle old = AudioEngine::CreateInstance("event:/MenuHover");
    AudioEngine::CreateInstance("event:/MenuHover");
    // The old instance is playing when the second bank replaces its event.
    ASSERT_TRUE(AudioEngine::Start(old));

    AudioTest::WriteText(myFolder / "Desktop/Second.bank",
                         AudioTest::BankText({}, AudioTest::EventLine("event:/MenuHover", "../Sounds/loop.wav", true,
                                                                      "bus:/SFX")));
    ASSERT_TRUE(AudioEngine::LoadBank("Second.bank", 0));
    const AudioEventHandle fresh = AudioEngine::CreateInstance("event:/MenuHover");
    // Numbering starts again at 0 for the replaced event, although two instances were made before.
    EXPECT_EQ(fresh.GetInstanceId(), 0);
    EXPECT_EQ(fresh.myEventPath, "event:/MenuHover");
    // The new record's description comes from the second bank: it loops.
    ASSERT_TRUE(AudioEngine::Start(fresh));
    // 480 frames is the whole of short.wav, so only a looping sound can still be playing.
    Mix(480);
    EXPECT_TRUE(AudioEngine::IsPlaying(fresh));
    // The id 1 now names nothing until a second fresh instance is made.
    EXPECT_FALSE(AudioEngine::IsPlaying(AudioEventHandle{"event:/MenuHover", 1}));
}

TEST_F(AudioEngineTest, EmptyBankAddsNoEvents)
{
    ASSERT_TRUE(AudioEngine::Create((myFolder / "Desktop").string()));
    EXPECT_TRUE(AudioEngine::LoadBank("Master.strings.bank", 0));
    EXPECT_FALSE(AudioEngine::CreateInstance("event:/MenuHover").IsValid());
    EXPECT_FALSE(AudioEngine::LoadEventDescription("event:/MenuHover"));
    // Its buses are there to look up.
    EXPECT_TRUE(AudioEngine::LoadBus("bus:/Music"));
    // A second lookup of the same bus also succeeds.
    EXPECT_TRUE(AudioEngine::LoadBus("bus:/Music"));
    EXPECT_FALSE(AudioEngine::LoadBus("bus:/Voices"));
}

TEST_F(AudioEngineTest, InstancesAreNumberedPerEvent)
{
    ASSERT_TRUE(CreateAndLoad());
    // Each event counts its own instances from 0, so MenuSelect starts at 0 after three MenuHover
    // instances.
    for (int expected = 0; expected < 3; ++expected)
    {
        const AudioEventHandle handle = AudioEngine::CreateInstance("event:/MenuHover");
        EXPECT_EQ(handle.myEventPath, "event:/MenuHover");
        EXPECT_EQ(handle.GetInstanceId(), expected);
    }
    EXPECT_EQ(AudioEngine::CreateInstance("event:/MenuSelect").GetInstanceId(), 0);
    // An unknown path gives an invalid handle with an empty path and id -1.
    const AudioEventHandle unknown = AudioEngine::CreateInstance("event:/Unknown");
    EXPECT_FALSE(unknown.IsValid());
    EXPECT_TRUE(unknown.myEventPath.empty());
    EXPECT_EQ(unknown.GetInstanceId(), -1);
}

TEST_F(AudioEngineTest, EventIdsNameOnePathEach)
{
    ASSERT_TRUE(CreateAndLoad());
    EXPECT_TRUE(AudioEngine::RegisterEventId("event:/MenuHover", 0));
    // Id 0 already names MenuHover and cannot move to another path, while a second id for the same
    // path is allowed.
    EXPECT_FALSE(AudioEngine::RegisterEventId("event:/MenuSelect", 0));
    EXPECT_TRUE(AudioEngine::RegisterEventId("event:/MenuHover", 1));
    EXPECT_FALSE(AudioEngine::RegisterEventId("event:/Unknown", 2));

    EXPECT_EQ(AudioEngine::CreateInstance(0).myEventPath, "event:/MenuHover");
    // Instance id 1, because CreateInstance(0) above already made instance 0 of the same event.
    const AudioEventHandle second = AudioEngine::CreateInstance(1);
    EXPECT_EQ(second.myEventPath, "event:/MenuHover");
    EXPECT_EQ(second.GetInstanceId(), 1);
    const AudioEventHandle none = AudioEngine::CreateInstance(2);
    EXPECT_TRUE(none.myEventPath.empty());
    EXPECT_EQ(none.GetInstanceId(), -1);
    // Id 2 was refused at registration, so nothing plays.
    EXPECT_FALSE(AudioEngine::PlayOneShot(2));
    EXPECT_TRUE(AudioEngine::PlayOneShot(0));
}

TEST_F(AudioEngineTest, UnresolvableHandlesDoNothing)
{
    ASSERT_TRUE(CreateAndLoad());
    AudioEngine::CreateInstance("event:/MenuHover");
    // A default handle, a negative id, an id past the one instance made, an unknown event and an
    // empty path: none of them resolves.
    const AudioEventHandle handles[] = {
        {},
        {"event:/MenuHover", -1},
        {"event:/MenuHover", 5},
        {"event:/Unknown", 0},
        {"", 0},
    };
    for (const AudioEventHandle& handle : handles)
    {
        EXPECT_FALSE(AudioEngine::Start(handle)) << handle.myEventPath << handle.myInstanceId;
        EXPECT_FALSE(AudioEngine::Start(handle, Vec3{1, 2, 3}));
        EXPECT_FALSE(AudioEngine::Stop(handle, FMOD_STUDIO_STOP_IMMEDIATE));
        EXPECT_FALSE(AudioEngine::IsPlaying(handle));
        EXPECT_FALSE(AudioEngine::Set3DAttributes(handle, {}, {}, {0, 0, 1}, {0, 1, 0}));
        EXPECT_FALSE(AudioEngine::Release(handle));
    }
    // Silence shows that none of the calls started anything.
    EXPECT_EQ(Mix(4)[0], 0.0f);
}

TEST_F(AudioEngineTest, PlaybackStateFollowsTheSound)
{
    ASSERT_TRUE(CreateAndLoad());
    const AudioEventHandle hover = AudioEngine::CreateInstance("event:/MenuHover");
    EXPECT_FALSE(AudioEngine::IsPlaying(hover));
    ASSERT_TRUE(AudioEngine::Start(hover));
    EXPECT_TRUE(AudioEngine::IsPlaying(hover));
    // short.wav lasts 480 frames: after 240 it still plays at 0.5, and after 480 it has ended.
    EXPECT_FLOAT_EQ(Mix(240)[0], 0.5f);
    EXPECT_TRUE(AudioEngine::IsPlaying(hover));
    Mix(240);
    EXPECT_FALSE(AudioEngine::IsPlaying(hover));

    const AudioEventHandle music = AudioEngine::CreateInstance("event:/Music");
    ASSERT_TRUE(AudioEngine::Start(music));
    // Music loops, so it is still playing after more frames than short.wav holds.
    Mix(1000);
    EXPECT_TRUE(AudioEngine::IsPlaying(music));
    EXPECT_TRUE(AudioEngine::Stop(music, FMOD_STUDIO_STOP_IMMEDIATE));
    EXPECT_FALSE(AudioEngine::IsPlaying(music));
    // An immediate stop silences the very next frame.
    EXPECT_EQ(Mix(1)[0], 0.0f);
}

TEST_F(AudioEngineTest, StartAtPositionPlacesTheSound)
{
    ASSERT_TRUE(CreateAndLoad());
    const AudioEventHandle near = AudioEngine::CreateInstance("event:/Near");
    ASSERT_TRUE(AudioEngine::Start(near, Vec3{-10.0f, 0.0f, 0.0f}));
    std::vector<float> block = Mix(1);
    // Half way out, hard left.
    EXPECT_NEAR(block[0], 0.25f, 1e-6f);
    EXPECT_NEAR(block[1], 0.0f, 1e-6f);
    ASSERT_TRUE(AudioEngine::Set3DAttributes(near, {0.0f, 0.0f, 15.0f}, {}, {0, 0, 1}, {0, 1, 0}));
    block = Mix(1);
    // At 15 of 20 units the level is 0.5 × 0.25 = 0.125. Straight ahead, it is split equally
    // between the sides, each scaled by the square root of 0.5.
    EXPECT_NEAR(block[0], 0.125f * std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(block[1], block[0], 1e-6f);
}

TEST_F(AudioEngineTest, OneShotsLeaveNoHandleBehind)
{
    ASSERT_TRUE(CreateAndLoad());
    EXPECT_FALSE(AudioEngine::PlayOneShot("event:/Unknown"));
    EXPECT_EQ(Mix(1)[0], 0.0f);
    EXPECT_TRUE(AudioEngine::PlayOneShot("event:/MenuHover"));
    EXPECT_TRUE(AudioEngine::PlayOneShot("event:/MenuHover"));
    // Two overlapping copies sound together.
    EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f);
    // One-shots take no instance number, so the first handle made still gets 0.
    EXPECT_EQ(AudioEngine::CreateInstance("event:/MenuHover").GetInstanceId(), 0);
    Mix(480);
    AudioEngine::Update();
    // After 480 more frames both one-shots have ended, and after Update only the handle made above
    // is live.
    EXPECT_EQ(AudioEngine::GetStudioSystem()->GetLiveInstanceCount(), 1);
}

TEST_F(AudioEngineTest, ReleasedInstanceIsForgottenAndFreed)
{
    ASSERT_TRUE(CreateAndLoad());
    const AudioEventHandle music = AudioEngine::CreateInstance("event:/Music");
    ASSERT_TRUE(AudioEngine::Start(music));
    ASSERT_TRUE(AudioEngine::Stop(music, FMOD_STUDIO_STOP_IMMEDIATE));
    EXPECT_TRUE(AudioEngine::Release(music));
    // A released handle no longer resolves.
    EXPECT_FALSE(AudioEngine::Start(music));
    AudioEngine::Update();
    EXPECT_EQ(AudioEngine::GetStudioSystem()->GetLiveInstanceCount(), 0);
    // Numbering carries on past the released instance, so the next one gets 1, not 0.
    EXPECT_EQ(AudioEngine::CreateInstance("event:/Music").GetInstanceId(), 1);
}

TEST_F(AudioEngineTest, BusVolumeOnlyForLoadedBuses)
{
    ASSERT_TRUE(CreateAndLoad());
    // Loading the strings bank makes bus:/Music available for lookup.
    AudioEngine::LoadBank("Master.strings.bank", 0);
    // bus:/SFX was never looked up with LoadBus, so this call changes nothing.
    AudioEngine::SetBusVolume("bus:/SFX", 0.5f);
    ASSERT_TRUE(AudioEngine::LoadBus("bus:/Music"));
    AudioEngine::SetBusVolume("bus:/Music", 0.5f);
    // Expected mix: short.wav at full level, 0.5, plus loop.wav at half volume, 0.25 × 0.5 =
    // 0.125.
    AudioEngine::Start(AudioEngine::CreateInstance("event:/MenuHover"));
    AudioEngine::Start(AudioEngine::CreateInstance("event:/Music"));
    // The SFX bus was never looked up, so its volume stayed.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.5f + 0.125f);
}

TEST_F(AudioEngineTest, OnlyTheFirst512EventsOfABankAreKept)
{
    std::string events;
    // 513 events, named E0 to E512.
    for (int i = 0; i < 513; ++i)
    {
        events += AudioTest::EventLine("event:/E" + std::to_string(i), "../Sounds/short.wav", false, "bus:/SFX");
    }
    AudioTest::WriteText(myFolder / "Desktop/Big.bank", AudioTest::BankText({}, events));
    ASSERT_TRUE(AudioEngine::Create((myFolder / "Desktop").string()));
    ASSERT_TRUE(AudioEngine::LoadBank("Big.bank", 0));
    // E511, the 512th event, is the last one kept, and E512 is dropped.
    EXPECT_TRUE(AudioEngine::CreateInstance("event:/E511").IsValid());
    EXPECT_FALSE(AudioEngine::CreateInstance("event:/E512").IsValid());
}
