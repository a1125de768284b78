#pragma once
#include <cstdint>

namespace Korvel
{
    // A float eased from one value to another over a duration with an
    // exponential ease-in-out, optionally looping and running back and forth.
    struct FloatTween
    {
        float from = 0.0f;
        float to = 0.0f;
        float value = 0.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
        // Loops still to run: negative repeats for ever, 0 means none.
        int32_t loops = 0;
        bool pingPong = false;
        bool forward = true;

        // Without a loop left: whether it stands at the end it runs towards.
        bool IsAtEnd() const;
        bool IsDone() const { return loops == 0 && IsAtEnd(); }
        void Update(float aDeltaTime);

        // 0 at 0, 1 at 1, exponential ease-in-out between.
        static float EaseInOutExpo(float aProgress);
    };
}
