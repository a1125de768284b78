// The device path: SDL's audio thread pulls from the mixer while the main
// thread drives the studio system.
#include "AudioTestFiles.h"

#include <Platform/Audio/Studio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace FMOD;

namespace
{
    // Calls update every 5 ms until the instance reports stopped. It returns false once aLimit
    // passes, so a device that never advances fails the test instead of hanging it. state starts
    // as PLAYING, so a failed query counts as not yet stopped.
    bool WaitUntilStopped(Studio::System* aStudio, Studio::EventInstance* aInstance, std::chrono::seconds aLimit)
    {
        const auto end = std::chrono::steady_clock::now() + aLimit;
        while (std::chrono::steady_clock::now() < end)
        {
            aStudio->update();
            FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_PLAYING;
            aInstance->getPlaybackState(&state);
            if (state == FMOD_STUDIO_PLAYBACK_STOPPED)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void PlayThroughDevice()
    {
        AudioTest::TempFolder folder;
        // 4800 frames at 48000 Hz is the 0.1 s one-shot. The 256-frame loop has to wrap many times
        // while the test runs.
        AudioTest::WriteConstantWav(folder / "tick.wav", 0.5f, 4800);
        AudioTest::WriteConstantWav(folder / "loop.wav", 0.1f, 256);
        AudioTest::WriteText(folder / "Master.bank",
                             AudioTest::BankText({"bus:/SFX"},
                                                 AudioTest::EventLine("event:/Tick", "tick.wav", false, "bus:/SFX") +
                                                     AudioTest::EventLine("event:/Loop", "loop.wav", true,
                                                                          "bus:/SFX", 0.0f, 20.0f)));

        // The output type is a default read when the system is created and initialized, so it is
        // set first.
        SetDefaultOutputType(FMOD_OUTPUTTYPE_DEVICE);
        Studio::System* studio = nullptr;
        ASSERT_EQ(Studio::System::create(&studio), FMOD_OK);
        ASSERT_EQ(studio->initialize(64, 0, 0, nullptr), FMOD_OK);
        FMOD::System* core = nullptr;
        studio->getCoreSystem(&core);
        // Both tests expect the dummy driver: one asks for it by name, the other lands on it after
        // the requested driver fails.
        EXPECT_STREQ(core->getDriverName(), "dummy");
        float sample[2];
        // With device output the audio thread does the mixing, so pulling a block by hand is
        // refused.
        EXPECT_EQ(core->mixOutput(sample, 1), FMOD_ERR_UNSUPPORTED);

        Studio::Bank* bank = nullptr;
        ASSERT_EQ(studio->loadBankFile((folder / "Master.bank").c_str(), 0, &bank), FMOD_OK);
        Studio::EventDescription* tick = nullptr;
        Studio::EventDescription* loop = nullptr;
        ASSERT_EQ(studio->getEvent("event:/Tick", &tick), FMOD_OK);
        ASSERT_EQ(studio->getEvent("event:/Loop", &loop), FMOD_OK);
        Studio::EventInstance* looping = nullptr;
        ASSERT_EQ(loop->createInstance(&looping), FMOD_OK);
        looping->start();

        // One-shots started, moved and released while the device mixes.
        Studio::Bus* bus = nullptr;
        studio->getBus("bus:/SFX", &bus);
        Studio::EventInstance* last = nullptr;
        // Over 20 passes the bus volume ramps from 0 to 0.95 and the loop moves along x while the
        // device mixes. Every one-shot except the last is released right after it starts, so it
        // has to be freed once it ends. The last is kept so it can be polled.
        for (int i = 0; i < 20; ++i)
        {
            Studio::EventInstance* instance = nullptr;
            ASSERT_EQ(tick->createInstance(&instance), FMOD_OK);
            instance->start();
            FMOD_3D_ATTRIBUTES attributes;
            attributes.position = {static_cast<float>(i), 0.0f, 1.0f};
            looping->set3DAttributes(&attributes);
            bus->setVolume(0.05f * static_cast<float>(i));
            if (i < 19)
            {
                instance->release();
            }
            last = instance;
            studio->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // 0.1 s of sound ends on the device's clock.
        EXPECT_TRUE(WaitUntilStopped(studio, last, std::chrono::seconds(10)));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The two that should remain are the looping instance and the last one-shot, neither of
        // them released. The loop waits for the 19 released one-shots to be freed by update.
        while (studio->GetLiveInstanceCount() > 2 && std::chrono::steady_clock::now() < end)
        {
            studio->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(studio->GetLiveInstanceCount(), 2);
        FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
        looping->getPlaybackState(&state);
        // The loop never ends on its own, so it must still be playing after all the one-shots are
        // gone.
        EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
        studio->release();
    }
}

TEST(OutputDevice, PlaysThroughTheDummyDriver)
{
    // Set before PlayThroughDevice, since SDL reads the variable when the device is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlayThroughDevice();
}

TEST(OutputDevice, FallsBackToDummyWhenNoDeviceOpens)
{
    // A driver that does not exist fails like a machine without a sound card.
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    PlayThroughDevice();
}
