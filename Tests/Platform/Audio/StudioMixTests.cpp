/*
 * Runs the studio system with FMOD_OUTPUTTYPE_MANUAL, so each test pulls mixed audio through
 * mixOutput itself and can check exact sample values. The StudioMix fixture writes two
 * constant-level WAVs, a non-audio file and a bank whose events reach them through ../Sounds. It
 * then creates and initializes the system and loads the bank, and TearDown releases it. Levels of
 * 0.5 for the one-shot and 0.25 for the loop make sums and products of bus volumes easy to
 * recognise. Tests cover bank and event lookup, bus volumes, one-shot ends and loop wraps, 3D
 * panning and attenuation, deferred freeing, initialization errors and deep bus paths.
 */
#include "AudioTestFiles.h"

#include <Platform/Audio/BankFile.h>
#include <Platform/Audio/Mixer.h>
#include <Platform/Audio/Studio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace FMOD;

namespace
{
    class StudioMix : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // short.wav is 480 frames, 10 ms at 48 kHz; loop.wav is 100 frames, so longer mixes
            // wrap it.
            AudioTest::WriteConstantWav(myFolder / "Sounds/short.wav", 0.5f, 480);
            AudioTest::WriteConstantWav(myFolder / "Sounds/loop.wav", 0.25f, 100);
            AudioTest::WriteText(myFolder / "Sounds/bad.ogg", "not audio");
            // File paths are relative to the Banks folder holding the bank, hence ../Sounds. Only
            // Near has a range (0 to 20). Missing and Bad are valid bank lines whose sounds cannot
            // be decoded.
            const std::string events =
                AudioTest::EventLine("event:/Music", "../Sounds/loop.wav", true, "bus:/Music") +
                AudioTest::EventLine("event:/Hit", "../Sounds/short.wav", false, "bus:/SFX/Player") +
                AudioTest::EventLine("event:/Near", "../Sounds/short.wav", false, "bus:/SFX", 0.0f, 20.0f) +
                AudioTest::EventLine("event:/Missing", "../Sounds/none.wav", false, "bus:/SFX") +
                AudioTest::EventLine("event:/Bad", "../Sounds/bad.ogg", false, "bus:/SFX");
            AudioTest::WriteText(myFolder / "Banks/Master.bank",
                                 AudioTest::BankText({"bus:/Music", "bus:/SFX/Player"}, events));

            // Set before create, so the core system mixes only when a test calls mixOutput.
            SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
            ASSERT_EQ(Studio::System::create(&myStudio), FMOD_OK);
            ASSERT_EQ(myStudio->initialize(64, FMOD_STUDIO_INIT_LIVEUPDATE, FMOD_INIT_PROFILE_ENABLE, nullptr),
                      FMOD_OK);
            ASSERT_EQ(myStudio->getCoreSystem(&myCore), FMOD_OK);
            ASSERT_EQ(myStudio->loadBankFile((myFolder / "Banks/Master.bank").c_str(), 0, &myBank), FMOD_OK);
        }

        void TearDown() override
        {
            if (myStudio)
            {
                myStudio->release();
            }
        }

        std::vector<float> Mix(int aFrames)
        {
            // Prefilled with -99, so any sample the mixer leaves unwritten shows up as a wrong
            // value.
            std::vector<float> out(static_cast<std::size_t>(aFrames) * 2, -99.0f);
            EXPECT_EQ(myCore->mixOutput(out.data(), aFrames), FMOD_OK);
            return out;
        }

        Studio::EventInstance* Make(const char* aPath)
        {
            Studio::EventDescription* description = nullptr;
            EXPECT_EQ(myStudio->getEvent(aPath, &description), FMOD_OK) << aPath;
            Studio::EventInstance* instance = nullptr;
            if (description)
            {
                EXPECT_EQ(description->createInstance(&instance), FMOD_OK) << aPath;
            }
            return instance;
        }

        Studio::Bus* GetBus(const char* aPath)
        {
            Studio::Bus* bus = nullptr;
            EXPECT_EQ(myStudio->getBus(aPath, &bus), FMOD_OK) << aPath;
            return bus;
        }

        static bool IsPlaying(Studio::EventInstance* aInstance)
        {
            // Starts at STOPPED; any other reported state counts as playing.
            FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
            EXPECT_EQ(aInstance->getPlaybackState(&state), FMOD_OK);
            return state != FMOD_STUDIO_PLAYBACK_STOPPED;
        }

        // Declared first, so it exists before SetUp writes into it and is removed only after the
        // other members are destroyed.
        AudioTest::TempFolder myFolder;
        Studio::System* myStudio = nullptr;
        FMOD::System* myCore = nullptr;
        Studio::Bank* myBank = nullptr;
    };
}

TEST_F(StudioMix, BankListsItsEventsByPath)
{
    int count = 0;
    ASSERT_EQ(myBank->getEventCount(&count), FMOD_OK);
    // One per event line in the bank, including the two whose sounds fail to decode.
    EXPECT_EQ(count, 5);
    Studio::EventDescription* list[8] = {};
    int written = 0;
    // A capacity of 2 returns only the first two events in bank order, so list[1] is Hit.
    ASSERT_EQ(myBank->getEventList(list, 2, &written), FMOD_OK);
    ASSERT_EQ(written, 2);
    char path[512];
    int length = 0;
    ASSERT_EQ(list[1]->getPath(path, sizeof(path), &length), FMOD_OK);
    EXPECT_STREQ(path, "event:/Hit");
    // The length counts the terminating null: "event:/Hit" is 10 characters plus 1.
    EXPECT_EQ(length, 11);
    char tiny[6];
    // A 6-byte buffer receives the first 5 characters and a null, and the call reports truncation.
    EXPECT_EQ(list[1]->getPath(tiny, sizeof(tiny), &length), FMOD_ERR_TRUNCATED);
    EXPECT_STREQ(tiny, "event");

    // A non-null sentinel shows that a failed lookup writes nullptr back.
    Studio::EventDescription* unknown = reinterpret_cast<Studio::EventDescription*>(1);
    EXPECT_EQ(myStudio->getEvent("event:/Nope", &unknown), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(StudioMix, SameBankFileLoadsOnce)
{
    Studio::Bank* again = nullptr;
    ASSERT_EQ(myStudio->loadBankFile((myFolder / "Banks/Master.bank").c_str(), 0, &again), FMOD_OK);
    // Loading the same path again returns the existing bank handle instead of a second copy.
    EXPECT_EQ(again, myBank);
}

TEST_F(StudioMix, MissingOrMalformedBankFails)
{
    AudioTest::WriteText(myFolder / "Banks/Broken.bank", "KorvelBank\t1\nevent\tevent:/X\n");
    Studio::Bank* bank = reinterpret_cast<Studio::Bank*>(1);
    EXPECT_EQ(myStudio->loadBankFile((myFolder / "Banks/None.bank").c_str(), 0, &bank), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(bank, nullptr);
    EXPECT_EQ(myStudio->loadBankFile((myFolder / "Banks/Broken.bank").c_str(), 0, &bank), FMOD_ERR_FORMAT);
    // A directory is reported as not found, not as a format error.
    EXPECT_EQ(myStudio->loadBankFile(myFolder.Path().c_str(), 0, &bank), FMOD_ERR_FILE_NOTFOUND);
    Studio::EventDescription* description = nullptr;
    // The broken bank adds nothing, so its event X cannot be found.
    EXPECT_EQ(myStudio->getEvent("event:/X", &description), FMOD_ERR_EVENT_NOTFOUND);
}

TEST_F(StudioMix, SoundsThatCannotBeDecodedMakeNoInstance)
{
    // Loading the bank succeeded, so both descriptions exist, but creating an instance must fail
    // and null the sentinel.
    for (const char* path : {"event:/Missing", "event:/Bad"})
    {
        Studio::EventDescription* description = nullptr;
        ASSERT_EQ(myStudio->getEvent(path, &description), FMOD_OK);
        Studio::EventInstance* instance = reinterpret_cast<Studio::EventInstance*>(1);
        EXPECT_NE(description->createInstance(&instance), FMOD_OK) << path;
        EXPECT_EQ(instance, nullptr);
    }
    EXPECT_EQ(myStudio->GetLiveInstanceCount(), 0);
}

TEST_F(StudioMix, BusVolumesMultiplyDownTheTree)
{
    Studio::Bus* player = GetBus("bus:/SFX/Player");
    Studio::Bus* sfx = GetBus("bus:/SFX");
    // bus:/SFX is never declared; it exists only as the parent of bus:/SFX/Player. bus:/ is the
    // root.
    Studio::Bus* master = GetBus("bus:/");
    ASSERT_TRUE(player && sfx && master);
    Studio::Bus* parent = nullptr;
    ASSERT_EQ(player->getParent(&parent), FMOD_OK);
    EXPECT_EQ(parent, sfx);
    ASSERT_EQ(sfx->getParent(&parent), FMOD_OK);
    EXPECT_EQ(parent, master);
    ASSERT_EQ(master->getParent(&parent), FMOD_OK);
    EXPECT_EQ(parent, nullptr);
    Studio::Bus* none = nullptr;
    // A path neither declared nor a parent of a declared bus is not made.
    EXPECT_NE(myStudio->getBus("bus:/Voices", &none), FMOD_OK);

    Studio::EventInstance* hit = Make("event:/Hit");
    Studio::EventInstance* music = Make("event:/Music");
    ASSERT_TRUE(hit && music);
    master->setVolume(0.5f);
    sfx->setVolume(0.5f);
    player->setVolume(0.8f);
    GetBus("bus:/Music")->setVolume(0.25f);

    hit->start();
    // The non-positional one-shot is at full level on the left: 0.5 × master 0.5 × SFX 0.5 ×
    // Player 0.8 = 0.1.
    EXPECT_FLOAT_EQ(Mix(4)[0], 0.5f * 0.5f * 0.5f * 0.8f);
    music->start();
    // The hit is still playing, so the right channel sums both: 0.1 + 0.25 × Music 0.25 × master
    // 0.5 = 0.13125.
    EXPECT_FLOAT_EQ(Mix(4)[1], 0.5f * 0.5f * 0.5f * 0.8f + 0.25f * 0.5f * 0.25f);

    // Negative volumes mute instead of inverting the signal.
    master->setVolume(-1.0f);
    float volume = 1.0f;
    master->getVolume(&volume);
    // The negative volume is stored as 0, which silences the whole tree below the master.
    EXPECT_EQ(volume, 0.0f);
    EXPECT_EQ(Mix(4)[0], 0.0f);
}

TEST_F(StudioMix, OneShotEndsAndLoopWraps)
{
    Studio::EventInstance* hit = Make("event:/Hit");
    Studio::EventInstance* music = Make("event:/Music");
    ASSERT_TRUE(hit && music);
    EXPECT_FALSE(IsPlaying(hit));
    hit->start();
    music->start();
    EXPECT_TRUE(IsPlaying(hit));

    // 480 frames of the one-shot end exactly with this block.
    std::vector<float> block = Mix(480);
    // The 480th frame still holds both sources: 0.5 + 0.25 = 0.75. After it the one-shot reports
    // stopped.
    EXPECT_FLOAT_EQ(block[2 * 479], 0.75f);
    EXPECT_FALSE(IsPlaying(hit));
    EXPECT_TRUE(IsPlaying(music));
    // 250 frames wrap the 100-frame loop twice, and every sample must stay at 0.25 with no gap at
    // a wrap.
    block = Mix(250);
    for (std::size_t i = 0; i < block.size(); ++i)
    {
        ASSERT_FLOAT_EQ(block[i], 0.25f) << i;
    }

    // Starting again plays from the beginning; stopping silences at once.
    hit->start();
    // A stopped one-shot started again plays from its first frame.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.75f);
    // Starting a playing instance restarts it. Without the restart, its 480th frame would fall
    // inside this 479-frame block and it would have ended.
    hit->start();
    block = Mix(479);
    EXPECT_FLOAT_EQ(block[2 * 478], 0.75f);
    EXPECT_TRUE(IsPlaying(hit));
    music->stop(FMOD_STUDIO_STOP_IMMEDIATE);
    EXPECT_FALSE(IsPlaying(music));
    // With the loop gone only the hit sounds, at 0.5; this is its 480th frame, so it stops
    // afterwards.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.5f);
    EXPECT_FALSE(IsPlaying(hit));
    EXPECT_EQ(Mix(1)[0], 0.0f);
}

TEST_F(StudioMix, PositionalSoundIsPannedAndAttenuated)
{
    Studio::EventInstance* near = Make("event:/Near");
    ASSERT_TRUE(near);
    struct Case
    {
        FMOD_VECTOR position;
        float left;
        float right;
    };
    // Equal-power panning: left is cos and right is sin of an angle from 0 to π/2. Centred is π/4,
    // about 0.7071 each.
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    // Gain falls linearly to zero at the range of 20: distance 10 gives 0.5, 15 gives 0.25, 20 and
    // beyond give 0. x = -10 pans fully left, and a NaN position is silent.
    const Case cases[] = {
        // On the listener: centred, full level, equal power.
        {{0, 0, 0}, std::cos(quarter), std::sin(quarter)},
        // Half way to the edge of a range of 20, 0.6 of the way to the right.
        {{6, 8, 0}, 0.5f * std::cos(1.6f * quarter), 0.5f * std::sin(1.6f * quarter)},
        {{-10, 0, 0}, 0.5f, 0.0f},
        {{0, 0, 15}, 0.25f * std::cos(quarter), 0.25f * std::sin(quarter)},
        {{0, 0, 20}, 0.0f, 0.0f},
        {{30, 0, 0}, 0.0f, 0.0f},
        {{NAN, 0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        FMOD_3D_ATTRIBUTES attributes;
        attributes.position = c.position;
        ASSERT_EQ(near->set3DAttributes(&attributes), FMOD_OK);
        near->start();
        const std::vector<float> block = Mix(2);
        // Samples 2 and 3 are the left and right of the second frame, expected at the clip level
        // 0.5 times each channel gain.
        EXPECT_NEAR(block[2], 0.5f * c.left, 1e-6f) << c.position.x << "," << c.position.y << "," << c.position.z;
        EXPECT_NEAR(block[3], 0.5f * c.right, 1e-6f) << c.position.x << "," << c.position.y << "," << c.position.z;
    }
    FMOD_3D_ATTRIBUTES read;
    ASSERT_EQ(near->get3DAttributes(&read), FMOD_OK);
    // Only the position was set, yet the orientation read back is forward +z and up +y.
    EXPECT_EQ(read.forward.z, 1.0f);
    EXPECT_EQ(read.up.y, 1.0f);
}

TEST_F(StudioMix, ReleasedInstancesAreFreedOnceStopped)
{
    Studio::EventInstance* music = Make("event:/Music");
    Studio::EventInstance* hit = Make("event:/Hit");
    ASSERT_TRUE(music && hit);
    // Instances count as live from creation, before they start.
    EXPECT_EQ(myStudio->GetLiveInstanceCount(), 2);
    music->start();
    hit->start();
    music->release();
    hit->release();
    // Released but still sounding: both stay until they stop.
    myStudio->update();
    // Release defers freeing while an instance still sounds.
    EXPECT_EQ(myStudio->GetLiveInstanceCount(), 2);
    Mix(480);
    myStudio->update();
    // After 480 frames the hit has ended, and update frees it; the loop keeps the count at 1.
    EXPECT_EQ(myStudio->GetLiveInstanceCount(), 1);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.25f);
    music->stop(FMOD_STUDIO_STOP_IMMEDIATE);
    myStudio->update();
    // Stopping the released loop lets the next update free it.
    EXPECT_EQ(myStudio->GetLiveInstanceCount(), 0);
    EXPECT_EQ(Mix(1)[0], 0.0f);
}

TEST(StudioSystem, CallsBeforeInitializeAndWrongVersionFail)
{
    Studio::System* studio = reinterpret_cast<Studio::System*>(1);
    // Asking for a different header version fails and nulls the sentinel.
    EXPECT_EQ(Studio::System::create(&studio, 0x20100), FMOD_ERR_HEADER_MISMATCH);
    EXPECT_EQ(studio, nullptr);

    ASSERT_EQ(Studio::System::create(&studio), FMOD_OK);
    Studio::Bank* bank = nullptr;
    // Bank loading and update both refuse to run before initialize.
    EXPECT_EQ(studio->loadBankFile("/nonexistent/Master.bank", 0, &bank), FMOD_ERR_NOT_INITIALIZED);
    EXPECT_EQ(studio->update(), FMOD_ERR_NOT_INITIALIZED);
    // Zero channels is rejected, and the system stays uninitialized, so the later call can still
    // succeed.
    EXPECT_EQ(studio->initialize(0, 0, 0, nullptr), FMOD_ERR_INVALID_PARAM);
    SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
    EXPECT_EQ(studio->initialize(64, 0, 0, nullptr), FMOD_OK);
    EXPECT_EQ(studio->initialize(64, 0, 0, nullptr), FMOD_ERR_INITIALIZED);
    FMOD::System* core = nullptr;
    ASSERT_EQ(studio->getCoreSystem(&core), FMOD_OK);
    float sample[2] = {1, 1};
    EXPECT_EQ(core->mixOutput(sample, 1), FMOD_OK);
    // With nothing loaded, the mix writes silence over the 1s already in the buffer.
    EXPECT_EQ(sample[0], 0.0f);
    studio->release();
}

// Every parent of a bus exists once the bank has loaded, down to the deepest
// bus a bank may name; a deeper path refuses the bank with a line on stdout.
TEST_F(StudioMix, DeepBusPathsMakeEveryParentOrRefuseTheBank)
{
    std::string path = "bus:/Deep";
    std::vector<std::string> chain{"bus:/Deep"};
    // Builds the chain Deep, Deep/L1, and so on, theMaxBusDepth segments in all, recording every
    // prefix so each parent can be checked.
    for (int i = 1; i < theMaxBusDepth; ++i)
    {
        path += "/L" + std::to_string(i);
        chain.push_back(path);
    }
    // Only the deepest bus is declared; every parent must be created by loading.
    AudioTest::WriteText(myFolder / "Banks/Deep.bank", AudioTest::BankText({path}, ""));
    Studio::Bank* bank = nullptr;
    ASSERT_EQ(myStudio->loadBankFile((myFolder / "Banks/Deep.bank").c_str(), 0, &bank), FMOD_OK);
    Studio::Bus* bus = GetBus(path.c_str());
    ASSERT_NE(bus, nullptr);
    // Walks from the deepest bus upward; getParent overwrites bus, so each pass checks the next
    // parent's path.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        char name[4096];
        int length = 0;
        ASSERT_NE(bus, nullptr) << *it;
        ASSERT_EQ(bus->getPath(name, sizeof(name), &length), FMOD_OK);
        EXPECT_EQ(std::string(name), *it);
        ASSERT_EQ(bus->getParent(&bus), FMOD_OK);
    }
    char name[16];
    int length = 0;
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(bus->getPath(name, sizeof(name), &length), FMOD_OK);
    // Past the whole chain, the parent is the root.
    EXPECT_STREQ(name, "bus:/");

    std::string tooDeep = "bus:/";
    for (int i = 0; i < 10000; ++i)
    {
        tooDeep += i ? "/x" : "x";
    }
    AudioTest::WriteText(myFolder / "Banks/TooDeep.bank", AudioTest::BankText({"bus:/Fine", tooDeep}, ""));
    testing::internal::CaptureStdout();
    EXPECT_EQ(myStudio->loadBankFile((myFolder / "Banks/TooDeep.bank").c_str(), 0, &bank), FMOD_ERR_FORMAT);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("TooDeep.bank\" refused: line 3: bus path nested deeper than 32 levels"), std::string::npos) << output;
    Studio::Bus* fine = nullptr;
    // Fine was not created, so the refused bank added no bus at all.
    EXPECT_EQ(myStudio->getBus("bus:/Fine", &fine), FMOD_ERR_EVENT_NOTFOUND);
}
