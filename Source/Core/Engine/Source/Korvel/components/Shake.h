#pragma once
// Camera and actor shakes: a short burst of smooth pseudo-random motion with
// a fade-in and fade-out envelope.
#include <CommonUtilities/Vector3.h>

#include <vector>

namespace Korvel
{
    struct ShakeParams
    {
        float positionAmplitude = 0.0f;
        // Degrees for the camera, radians for the shake component.
        float rotationAmplitude = 0.0f;
        // Multiplies the elapsed time.
        float frequency = 0.0f;
        // Seconds; the shake ends when its elapsed time reaches it.
        float duration = 0.0f;
        // Seconds; 0 or less means none.
        float fadeIn = 0.0f;
        // Seconds before the end; 0 or less means none.
        float fadeOut = 0.0f;
    };

    struct ShakeInstance
    {
        ShakeParams params;
        float elapsed = 0.0f;
        // Noise seeds of the x, y and z axes.
        float seeds[3] = { 0.0f, 0.0f, 0.0f };
    };

    // A shake starting now, with three seeds in [0, 100) drawn from the
    // engine's random generator.
    ShakeInstance MakeShakeInstance(const ShakeParams& aParams);

    // Smooth noise in [-1, 1] of seed s at time t.
    float ShakeNoise(float aSeed, float aTime);

    // The envelope of a shake at its elapsed time: rising over the fade-in,
    // 1, falling over the fade-out.
    float ShakeEnvelope(const ShakeParams& aParams, float aElapsed);

    // Ages every shake by aDeltaTime, drops those that have ended (keeping the
    // order of the rest) and sums the offsets of the others.
    void EvaluateShakes(std::vector<ShakeInstance>& aShakes, float aDeltaTime, CommonUtilities::Vector3<float>& aPositionOffset,
                        CommonUtilities::Vector3<float>& aRotationOffset);
}
