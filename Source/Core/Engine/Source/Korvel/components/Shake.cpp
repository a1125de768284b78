/*
 * Generates smooth pseudo-random shake offsets. MakeShakeInstance gives each shake three random
 * seeds, ShakeNoise turns a seed and a time into a bounded wave, and ShakeEnvelope scales that
 * wave by the fade ramps. EvaluateShakes ages a list of shakes, drops the finished ones in place
 * and sums the position and rotation offsets of the rest, which callers apply on top of a rest
 * pose.
 */
#include <Korvel/components/Shake.h>

#include <Korvel/core/RandomEngine.h>

#include <cmath>

namespace Korvel
{
    namespace
    {
        float DrawSeed()
        {
            // 24 random bits scaled into [0, 100).
            return static_cast<float>(RandomEngine() >> 8) * (1.0f / 16777216.0f) * 100.0f;
        }
    }

    ShakeInstance MakeShakeInstance(const ShakeParams& aParams)
    {
        ShakeInstance shake;
        shake.params = aParams;
        for (float& seed : shake.seeds)
        {
            seed = DrawSeed();
        }
        return shake;
    }

    float ShakeNoise(float aSeed, float aTime)
    {
        // The three sine weights sum to 1.75, so dividing by 1.75 keeps the result within [-1, 1].
        return (0.5f * std::sin(aTime / 2.0f + 2.0f * aSeed) + std::sin(aTime + aSeed) + 0.25f * std::sin(aTime / 4.0f + 4.0f * aSeed)) / 1.75f;
    }

    float ShakeEnvelope(const ShakeParams& aParams, float aElapsed)
    {
        // The fade-in is tested first, so where the two fades overlap the rising ramp wins.
        // Example with duration 2 and both fades 0.5: elapsed 0.25 gives 0.5, and elapsed 1.75
        // gives 1 - 0.25/0.5 = 0.5.
        if (aParams.fadeIn > aElapsed && aParams.fadeIn > 0.0f)
        {
            return aElapsed / aParams.fadeIn;
        }
        if (aElapsed > aParams.duration - aParams.fadeOut && aParams.fadeOut > 0.0f)
        {
            return 1.0f - (aElapsed - (aParams.duration - aParams.fadeOut)) / aParams.fadeOut;
        }
        return 1.0f;
    }

    void EvaluateShakes(std::vector<ShakeInstance>& aShakes, float aDeltaTime, CommonUtilities::Vector3<float>& aPositionOffset,
                        CommonUtilities::Vector3<float>& aRotationOffset)
    {
        aPositionOffset = {};
        aRotationOffset = {};
        std::size_t kept = 0;
        for (std::size_t i = 0; i < aShakes.size(); ++i)
        {
            ShakeInstance& shake = aShakes[i];
            shake.elapsed += aDeltaTime;
            if (shake.elapsed >= shake.params.duration)
            {
                continue;
            }
            const float envelope = ShakeEnvelope(shake.params, shake.elapsed);
            const float t = shake.elapsed * shake.params.frequency;
            const float position = shake.params.positionAmplitude * envelope;
            const float rotation = shake.params.rotationAmplitude * envelope;
            aPositionOffset += CommonUtilities::Vector3<float>(ShakeNoise(shake.seeds[0], t), ShakeNoise(shake.seeds[1], t),
                                                               ShakeNoise(shake.seeds[2], t)) * position;
            // Shifting the time by 10, 20 and 30 makes rotation follow a different part of each
            // axis's wave than position does while reusing the same seeds.
            aRotationOffset += CommonUtilities::Vector3<float>(ShakeNoise(shake.seeds[0], t + 10.0f), ShakeNoise(shake.seeds[1], t + 20.0f),
                                                               ShakeNoise(shake.seeds[2], t + 30.0f)) * rotation;
            // Surviving shakes are copied down over finished ones, so their order is kept and the
            // vector is shrunk only once at the end.
            if (kept != i)
            {
                aShakes[kept] = shake;
            }
            ++kept;
        }
        aShakes.resize(kept);
    }
}
