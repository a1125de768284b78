/*
 * Mixes every playing voice into one interleaved stereo float block, scaling each by its bus
 * chain's volume and, for positional voices, by a linear distance roll-off and an equal-power pan.
 * Buses sit in a vector where every node names its parent's index, with the master at index 0.
 * Voices sit in a list of owned pointers, so a Voice* stays valid until CollectReleased frees it.
 * Every public method takes the one mutex, and Mix runs MixVoice for each playing voice, which
 * advances that voice's cursor and ends one-shots.
 */
#include <Platform/Audio/Mixer.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FMOD
{
    PanGains ComputePositionalGains(const FMOD_VECTOR& aPosition, float aMinDistance, float aMaxDistance)
    {
        const float distance =
            std::sqrt(aPosition.x * aPosition.x + aPosition.y * aPosition.y + aPosition.z * aPosition.z);

        // Non-finite coordinates make the distance NaN or infinite; the empty gains returned here
        // leave that voice silent instead of spreading NaN into the mix.
        if (!std::isfinite(distance))
        {
            return {};
        }
        // Linear roll-off: full level inside the minimum distance, silent from
        // the maximum distance on.
        float level = 1.0f;
        if (distance >= aMaxDistance)
        {
            level = 0.0f;
        }
        else if (distance > aMinDistance)
        {
            // This branch needs min < distance < max, so min is below max and the divisor is never
            // zero.
            level = (aMaxDistance - distance) / (aMaxDistance - aMinDistance);
        }

        // Equal-power pan from the sideways share of the direction; a source
        // on the listener is centred.
        const float pan = distance > 0.0f ? std::clamp(aPosition.x / distance, -1.0f, 1.0f) : 0.0f;
        const float angle = (pan + 1.0f) * std::numbers::pi_v<float> * 0.25f;
        // Example: position (3, 0, 4), min 1, max 9 gives distance 5, level (9-5)/(9-1) = 0.5, pan
        // 0.6 and angle 0.4π, so left ≈ 0.309 × 0.5 ≈ 0.155 and right ≈ 0.951 × 0.5 ≈ 0.476. Pan
        // -1 gives angle 0 and puts everything on the left.
        return {std::cos(angle) * level, std::sin(angle) * level};
    }

    Mixer::Mixer()
    {
        myBuses.push_back({});
    }

    Mixer::~Mixer() = default;

    int Mixer::AddBus(int aParent)
    {
        std::lock_guard lock(myMutex);
        // An out-of-range parent falls back to the master. The new bus is appended after its
        // parent, which keeps every parent index lower than its child's.
        if (aParent < 0 || aParent >= static_cast<int>(myBuses.size()))
        {
            aParent = MasterBus;
        }
        myBuses.push_back({aParent, 1.0f});
        return static_cast<int>(myBuses.size()) - 1;
    }

    void Mixer::SetBusVolume(int aBus, float aVolume)
    {
        std::lock_guard lock(myMutex);
        if (aBus >= 0 && aBus < static_cast<int>(myBuses.size()))
        {
            // A negative or NaN gain would invert or poison the whole mix.
            myBuses[aBus].myVolume = aVolume > 0.0f ? aVolume : 0.0f;
        }
    }

    float Mixer::GetBusVolume(int aBus) const
    {
        std::lock_guard lock(myMutex);
        if (aBus < 0 || aBus >= static_cast<int>(myBuses.size()))
        {
            // An unknown bus reads as silent here, but EffectiveVolumeLocked treats it as 1
            // because its loop never runs.
            return 0.0f;
        }
        return myBuses[aBus].myVolume;
    }

    float Mixer::GetEffectiveVolume(int aBus) const
    {
        std::lock_guard lock(myMutex);
        return EffectiveVolumeLocked(aBus);
    }

    float Mixer::EffectiveVolumeLocked(int aBus) const
    {
        // Example: master at 0.5 with a child at 0.8 gives 0.8 × 0.5 = 0.4. The walk stops at the
        // master's parent index, -1.
        float volume = 1.0f;
        // Parents always have lower indices, so the walk ends.
        while (aBus >= 0 && aBus < static_cast<int>(myBuses.size()))
        {
            volume *= myBuses[aBus].myVolume;
            aBus = myBuses[aBus].myParent;
        }
        return volume;
    }

    Voice* Mixer::AddVoice(const VoiceSettings& aSettings)
    {
        auto voice = std::make_unique<Voice>();
        voice->mySettings = aSettings;
        Voice* result = voice.get();
        std::lock_guard lock(myMutex);
        myVoices.push_back(std::move(voice));
        return result;
    }

    void Mixer::Start(Voice* aVoice)
    {
        std::lock_guard lock(myMutex);
        aVoice->myCursor = 0;
        // A voice without a sound, or with zero frames, stays stopped. MixVoice dereferences the
        // sound, and a looping zero-length sound would reset its cursor with a run of 0 forever.
        aVoice->myPlaying = aVoice->mySettings.mySound && aVoice->mySettings.mySound->GetFrameCount() > 0;
    }

    void Mixer::Stop(Voice* aVoice)
    {
        std::lock_guard lock(myMutex);
        aVoice->myPlaying = false;
    }

    void Mixer::Release(Voice* aVoice)
    {
        std::lock_guard lock(myMutex);
        aVoice->myReleased = true;
    }

    bool Mixer::IsPlaying(const Voice* aVoice) const
    {
        std::lock_guard lock(myMutex);
        return aVoice->myPlaying;
    }

    void Mixer::SetAttributes(Voice* aVoice, const FMOD_3D_ATTRIBUTES& aAttributes)
    {
        std::lock_guard lock(myMutex);
        aVoice->myAttributes = aAttributes;
    }

    FMOD_3D_ATTRIBUTES Mixer::GetAttributes(const Voice* aVoice) const
    {
        std::lock_guard lock(myMutex);
        return aVoice->myAttributes;
    }

    std::size_t Mixer::GetVoiceCount() const
    {
        std::lock_guard lock(myMutex);
        return myVoices.size();
    }

    void Mixer::Mix(float* aOut, int aFrameCount)
    {
        if (aFrameCount <= 0)
        {
            return;
        }
        // The block is cleared before the lock and each voice adds onto it, so aOut must hold
        // aFrameCount × Channels floats; with nothing playing it is silence.
        std::fill(aOut, aOut + static_cast<std::size_t>(aFrameCount) * Channels, 0.0f);
        std::lock_guard lock(myMutex);
        for (auto& voice : myVoices)
        {
            if (voice->myPlaying)
            {
                MixVoice(*voice, aOut, aFrameCount);
            }
        }
    }

    void Mixer::MixVoice(Voice& aVoice, float* aOut, int aFrameCount)
    {
        const SoundData& sound = *aVoice.mySettings.mySound;
        const std::size_t length = sound.GetFrameCount();
        const float* samples = sound.mySamples.data();
        // Gains are worked out once per block, so volume and position changes take effect at the
        // next Mix call.
        const float busVolume = EffectiveVolumeLocked(aVoice.mySettings.myBus);
        const bool positional = aVoice.mySettings.myMaxDistance > 0.0f;
        PanGains gains{busVolume, busVolume};
        if (positional)
        {
            gains = ComputePositionalGains(aVoice.myAttributes.position, aVoice.mySettings.myMinDistance,
                                           aVoice.mySettings.myMaxDistance);
            gains.myLeft *= busVolume;
            gains.myRight *= busVolume;
        }

        int written = 0;
        while (written < aFrameCount)
        {
            if (aVoice.myCursor >= length)
            {
                if (!aVoice.mySettings.myLoop)
                {
                    aVoice.myPlaying = false;
                    return;
                }
                aVoice.myCursor = 0;
            }
            // Example: length 1000, cursor 900, 256 frames, looping: a run of 100, then the cursor
            // wraps to 0 and a run of 156 fills the block. A one-shot stops after the 100 instead.
            const std::size_t run = std::min<std::size_t>(length - aVoice.myCursor, aFrameCount - written);
            const float* in = samples + aVoice.myCursor * 2;
            float* out = aOut + static_cast<std::size_t>(written) * 2;
            if (positional)
            {
                for (std::size_t i = 0; i < run; ++i)
                {
                    // A positional voice is folded to mono by averaging its two channels before
                    // panning, so the source's own stereo image is dropped.
                    const float mono = (in[2 * i] + in[2 * i + 1]) * 0.5f;
                    out[2 * i] += mono * gains.myLeft;
                    out[2 * i + 1] += mono * gains.myRight;
                }
            }
            else
            {
                for (std::size_t i = 0; i < run; ++i)
                {
                    out[2 * i] += in[2 * i] * gains.myLeft;
                    out[2 * i + 1] += in[2 * i + 1] * gains.myRight;
                }
            }
            aVoice.myCursor += run;
            written += static_cast<int>(run);
        }
        // A one-shot that ended exactly at the block's end is over now, not
        // one block later.
        if (aVoice.myCursor >= length && !aVoice.mySettings.myLoop)
        {
            aVoice.myPlaying = false;
        }
    }
}
