// The manager over a real output: SDL's audio thread mixes while the main
// thread plays, moves and stops sounds and runs the per-frame update.
#include "AudioTestAssets.h"

#include <Korvel/audio/AudioEngine.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

using Korvel::AudioEngine;
using Korvel::AudioManager;

TEST(AudioManagerDevice, FramesRunWhileTheDeviceMixes)
{
    FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_DEVICE);
    AudioTest::TempFolder folder;
    AudioTest::WriteManagerAssets(folder);
    Korvel::ActorRegistry registry;
    Korvel::SetActorRegistry(&registry);
    {
        Korvel::Scene scene;
        Korvel::Actor listener = scene.CreateActor("Listener");

        AudioManager manager;
        manager.Init((folder / "Desktop").string(), folder / "JSONS/Buses.json", folder / "JSONS/Events.json");
        ASSERT_NE(AudioEngine::GetCoreSystem(), nullptr);
        manager.SetListener(listener);
        manager.SetMasterVolume(0.8f);

        const auto start = std::chrono::steady_clock::now();
        int frame = 0;
        // About 0.3 s of frames: sounds start, move, end and restart.
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
        {
            manager.PlayMusic(frame % 20 < 10 ? "event:/MusicA" : "event:/MusicB");
            manager.PlaySFX("event:/Jump");
            manager.PlayOneShot("event:/Jump");
            const float x = static_cast<float>(frame % 10) - 5.0f;
            manager.PlayEventInstanceAtLocation("event:/Platform", 7, {x, 0, 1}, 10.0f);
            manager.PlaySFXInstanceAtLocation("event:/Platform", 7, {x, 0, 1}, 10.0f);
            manager.SetSFXVolume(0.1f * static_cast<float>(frame % 10));
            manager.Update();
            ++frame;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        manager.StopSFX("event:/Jump");
        EXPECT_FALSE(AudioEngine::IsPlaying(AudioEngine::CreateInstance("event:/Hidden")));
        EXPECT_TRUE(manager.GetMusic().IsValid());

        // The one-shots end on the device's clock and are freed; the music,
        // the cached effect, the keyed instance and the probe above remain.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (AudioEngine::GetStudioSystem()->GetLiveInstanceCount() > 4 && std::chrono::steady_clock::now() < end)
        {
            manager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(AudioEngine::GetStudioSystem()->GetLiveInstanceCount(), 4);
        // Closes the device before the scene goes.
        AudioEngine::Create("");
    }
    Korvel::SetActorRegistry(nullptr);
}

TEST(AudioManagerDevice, ShippedSoundReachesTheDevice)
{
    // SDL's disk driver writes what the device would play into a file.
    AudioTest::TempFolder folder;
    const std::filesystem::path capture = folder / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_DEVICE);

    const std::filesystem::path fmod = std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets/FMOD";
    AudioManager manager;
    manager.Init((fmod / "Desktop").string(), fmod / "JSONS/Buses.json", fmod / "JSONS/Events.json");
    manager.SetMasterVolume(1.0f);
    EXPECT_TRUE(manager.PlayOneShot("event:/MenuSelect"));
    manager.PlayMusic("event:/Music_level_1");
    for (int frame = 0; frame < 40; ++frame)
    {
        manager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Closing the device flushes and closes the file; the replacement
    // engine opens none.
    FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
    AudioEngine::Create("");

    std::ifstream in(capture, std::ios::binary);
    std::vector<float> samples;
    float sample = 0.0f;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof(sample)))
    {
        samples.push_back(sample);
    }
    float peak = 0.0f;
    for (float s : samples)
    {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(samples.size(), 48000u / 10u);
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
}
