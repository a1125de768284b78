#include <Platform/Audio/MixOutput.h>

#include <SDL.h>

namespace FMOD
{
    namespace
    {
        void SDLCALL FillStream(void* aUserData, Uint8* aStream, int aLength)
        {
            auto* mixer = static_cast<Mixer*>(aUserData);
            mixer->Mix(reinterpret_cast<float*>(aStream), aLength / static_cast<int>(sizeof(float) * Mixer::Channels));
        }
    }

    std::unique_ptr<MixOutput> MixOutput::Open(Mixer& aMixer)
    {
        std::unique_ptr<MixOutput> output(new MixOutput(aMixer));
        if (output->TryOpen())
        {
            return output;
        }
        // SDL does not fall back by itself when the default driver has no
        // device: retry with the dummy driver. The hint only steers this one
        // start: later outputs try the configured driver again.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const bool opened = output->TryOpen();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return opened ? std::move(output) : nullptr;
    }

    bool MixOutput::TryOpen()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            return false;
        }
        mySubsystemStarted = true;

        SDL_AudioSpec wanted{};
        wanted.freq = Mixer::SampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = Mixer::Channels;
        wanted.samples = 1024;
        wanted.callback = &FillStream;
        wanted.userdata = &myMixer;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the device wants.
        myDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (myDevice == 0)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mySubsystemStarted = false;
            return false;
        }
        const char* driver = SDL_GetCurrentAudioDriver();
        myDriverName = driver ? driver : "";
        SDL_PauseAudioDevice(myDevice, 0);
        return true;
    }

    MixOutput::~MixOutput()
    {
        if (myDevice != 0)
        {
            // Closing waits for the callback to return, so the mixer may go
            // right after.
            SDL_CloseAudioDevice(myDevice);
        }
        if (mySubsystemStarted)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
}
