// Cost of one output block (1024 stereo frames, about 21 ms of sound) with
// a number of voices playing, plain and positional.
#include <Platform/Audio/Mixer.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    void MixBlock(benchmark::State& aState, bool aPositional)
    {
        FMOD::Mixer mixer;
        const int music = mixer.AddBus(FMOD::Mixer::MasterBus);
        const int sfx = mixer.AddBus(music);
        auto sound = std::make_shared<FMOD::SoundData>();
        sound->mySamples.assign(48000 * 2, 0.25f);

        FMOD::VoiceSettings settings;
        settings.mySound = sound;
        settings.myLoop = true;
        settings.myBus = sfx;
        settings.myMaxDistance = aPositional ? 20.0f : 0.0f;
        const int voices = static_cast<int>(aState.range(0));
        for (int i = 0; i < voices; ++i)
        {
            FMOD::Voice* voice = mixer.AddVoice(settings);
            FMOD_3D_ATTRIBUTES attributes;
            attributes.position = {static_cast<float>(i % 7) - 3.0f, 0.0f, 2.0f};
            mixer.SetAttributes(voice, attributes);
            mixer.Start(voice);
        }
        std::vector<float> block(1024 * 2);
        for (auto _ : aState)
        {
            mixer.Mix(block.data(), 1024);
            benchmark::DoNotOptimize(block.data());
        }
        aState.SetItemsProcessed(aState.iterations() * 1024 * voices);
    }

    void BM_MixStereoVoices(benchmark::State& aState) { MixBlock(aState, false); }
    void BM_MixPositionalVoices(benchmark::State& aState) { MixBlock(aState, true); }
}

BENCHMARK(BM_MixStereoVoices)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_MixPositionalVoices)->Arg(1)->Arg(16)->Arg(64);
