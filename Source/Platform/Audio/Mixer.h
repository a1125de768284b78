#pragma once
// The software mixer: 48 kHz float stereo. Voices play decoded sounds into
// a tree of buses; a bus's volume applies to everything below it. 3D voices
// are panned and attenuated against a listener fixed at the origin, looking
// down +z with +y up (x is to the right).
//
// The output thread calls Mix while the main thread starts, stops and moves
// voices, so every member is guarded by one mutex.

#include <Platform/Audio/Types.h>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace FMOD
{
    struct SoundData
    {
        std::vector<float> mySamples; // interleaved stereo at Mixer::SampleRate
        std::size_t GetFrameCount() const { return mySamples.size() / 2; }
    };

    struct VoiceSettings
    {
        std::shared_ptr<const SoundData> mySound;
        bool myLoop = false;
        int myBus = 0;
        // 3D range: a voice with a maximum distance above 0 is positional.
        float myMinDistance = 0.0f;
        float myMaxDistance = 0.0f;
    };

    struct Voice;

    // Gains of one positional voice for the left and right channel.
    struct PanGains
    {
        float myLeft = 0.0f;
        float myRight = 0.0f;
    };
    PanGains ComputePositionalGains(const FMOD_VECTOR& aPosition, float aMinDistance, float aMaxDistance);

    class Mixer
    {
    public:
        static constexpr int SampleRate = 48000;
        static constexpr int Channels = 2;
        static constexpr int MasterBus = 0;

        Mixer();
        ~Mixer();

        // Adds a bus below aParent; returns its index.
        int AddBus(int aParent);
        void SetBusVolume(int aBus, float aVolume);
        float GetBusVolume(int aBus) const;
        // The volume of aBus multiplied by every bus above it.
        float GetEffectiveVolume(int aBus) const;

        Voice* AddVoice(const VoiceSettings& aSettings);
        // Starts from the beginning, also when it already plays.
        void Start(Voice* aVoice);
        void Stop(Voice* aVoice);
        // The voice is freed by CollectReleased once it is no longer playing.
        void Release(Voice* aVoice);
        bool IsPlaying(const Voice* aVoice) const;
        void SetAttributes(Voice* aVoice, const FMOD_3D_ATTRIBUTES& aAttributes);
        FMOD_3D_ATTRIBUTES GetAttributes(const Voice* aVoice) const;
        // Calls aOnFree for each released voice that stopped, then frees it.
        template <typename F>
        void CollectReleased(F&& aOnFree);
        std::size_t GetVoiceCount() const;

        // Writes aFrameCount interleaved stereo frames (overwrites aOut).
        void Mix(float* aOut, int aFrameCount);

    private:
        void MixVoice(Voice& aVoice, float* aOut, int aFrameCount);
        float EffectiveVolumeLocked(int aBus) const;

        struct BusNode
        {
            int myParent = -1;
            float myVolume = 1.0f;
        };

        mutable std::mutex myMutex;
        std::vector<BusNode> myBuses;
        std::list<std::unique_ptr<Voice>> myVoices;
    };

    struct Voice
    {
        VoiceSettings mySettings;
        FMOD_3D_ATTRIBUTES myAttributes;
        std::size_t myCursor = 0;
        bool myPlaying = false;
        bool myReleased = false;
        void* myUserData = nullptr;
    };

    template <typename F>
    void Mixer::CollectReleased(F&& aOnFree)
    {
        std::vector<std::unique_ptr<Voice>> freed;
        {
            std::lock_guard lock(myMutex);
            for (auto it = myVoices.begin(); it != myVoices.end();)
            {
                if ((*it)->myReleased && !(*it)->myPlaying)
                {
                    freed.push_back(std::move(*it));
                    it = myVoices.erase(it);
                }
                else
                {
                    ++it;
                }
            }
        }
        for (auto& voice : freed)
        {
            aOnFree(*voice);
        }
    }
}
