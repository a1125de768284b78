/*
 * Feeds DecodeSoundFile WAV files written with the AudioTest helpers and checks the decoded form.
 * The result is interleaved stereo floats at 48 kHz in mySamples, with mono copied onto both
 * channels and other rates resampled. A missing file, non-audio bytes, a zero-sample WAV and a
 * directory each give an empty result.
 */
#include "AudioTestFiles.h"

#include <Platform/Audio/SoundDecoder.h>

#include <gtest/gtest.h>

using namespace FMOD;

TEST(SoundDecoder, MonoAt48kKeepsLevelOnBothSides)
{
    AudioTest::TempFolder folder;
    AudioTest::WriteWav(folder / "ramp.wav", {0.5f, -0.25f, 0.125f, 1.0f});
    const auto sound = DecodeSoundFile((folder / "ramp.wav").string());
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->GetFrameCount(), 4u);
    const float expected[] = {0.5f, -0.25f, 0.125f, 1.0f};
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Frame i sits at index 2i on the left and 2i + 1 on the right, so each mono sample
        // appears twice.
        EXPECT_FLOAT_EQ(sound->mySamples[2 * i], expected[i]);
        EXPECT_FLOAT_EQ(sound->mySamples[2 * i + 1], expected[i]);
    }
}

TEST(SoundDecoder, StereoKeepsChannelsApart)
{
    AudioTest::TempFolder folder;
    AudioTest::WriteWav(folder / "lr.wav", {0.25f, -0.5f, 0.25f, -0.5f}, 2);
    const auto sound = DecodeSoundFile((folder / "lr.wav").string());
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->GetFrameCount(), 2u);
    // The first frame's left and right come straight from the interleaved input, not averaged.
    EXPECT_FLOAT_EQ(sound->mySamples[0], 0.25f);
    EXPECT_FLOAT_EQ(sound->mySamples[1], -0.5f);
}

TEST(SoundDecoder, OtherRatesAreResampled)
{
    AudioTest::TempFolder folder;
    // 24000 samples at 24000 Hz is one second, which should become about 48000 frames.
    AudioTest::WriteWav(folder / "slow.wav", std::vector<float>(24000, 0.5f), 1, 24000);
    const auto sound = DecodeSoundFile((folder / "slow.wav").string());
    ASSERT_TRUE(sound);
    // One second of sound stays one second long.
    EXPECT_NEAR(static_cast<double>(sound->GetFrameCount()), 48000.0, 64.0);
    // Frame 24000 lies mid-sound, away from the edges, where a constant 0.5 should survive
    // resampling.
    EXPECT_NEAR(sound->mySamples[2 * 24000], 0.5f, 1e-3f);
}

TEST(SoundDecoder, UnreadableFilesGiveNothing)
{
    AudioTest::TempFolder folder;
    AudioTest::WriteText(folder / "noise.ogg", "this is not a sound file at all");
    AudioTest::WriteWav(folder / "empty.wav", {});
    EXPECT_FALSE(DecodeSoundFile((folder / "missing.wav").string()));
    EXPECT_FALSE(DecodeSoundFile((folder / "noise.ogg").string()));
    EXPECT_FALSE(DecodeSoundFile((folder / "empty.wav").string()));
    EXPECT_FALSE(DecodeSoundFile(folder.Path().string()));
}
