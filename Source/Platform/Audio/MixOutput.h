#pragma once
// Plays the mixer through an SDL2 audio device. Machines without a sound
// card (CI) fall back to SDL's dummy driver, which pulls samples at the same
// pace and discards them, so the mixer keeps running either way.

#include <Platform/Audio/Mixer.h>

#include <memory>
#include <string>

namespace FMOD
{
    class MixOutput
    {
    public:
        // Null only when not even the dummy driver starts.
        static std::unique_ptr<MixOutput> Open(Mixer& aMixer);
        ~MixOutput();

        MixOutput(const MixOutput&) = delete;
        MixOutput& operator=(const MixOutput&) = delete;

        const std::string& GetDriverName() const { return myDriverName; }

    private:
        explicit MixOutput(Mixer& aMixer) : myMixer(aMixer) {}
        bool TryOpen();

        Mixer& myMixer;
        unsigned int myDevice = 0;
        bool mySubsystemStarted = false;
        std::string myDriverName;
    };
}
