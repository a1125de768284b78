/*
 * Drives a FloatTween. Update moves elapsed time in the current direction, turns it around or
 * wraps it at the ends while loops remain, and maps the clamped progress through the exponential
 * ease into value.
 */
#include <Korvel/components/FloatTween.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
    bool FloatTween::IsAtEnd() const
    {
        if (!pingPong || forward)
        {
            return elapsed >= duration;
        }
        return elapsed <= 0.0f;
    }

    float FloatTween::EaseInOutExpo(float aProgress)
    {
        if (aProgress <= 0.0f)
        {
            return 0.0f;
        }
        if (aProgress >= 1.0f)
        {
            return 1.0f;
        }
        if (aProgress < 0.5f)
        {
            // Example: progress 0.25 gives 2^(5 - 10) / 2 = 1/64, and progress 0.5 on the next
            // branch gives 1 - 1/2 = 0.5, so the two halves meet.
            return std::pow(2.0f, 20.0f * aProgress - 10.0f) / 2.0f;
        }
        return 1.0f - std::pow(2.0f, 10.0f - 20.0f * aProgress) / 2.0f;
    }

    void FloatTween::Update(float aDeltaTime)
    {
        if (IsDone())
        {
            return;
        }
        // A zero or negative duration snaps value to the end it runs towards instead of dividing
        // by the duration.
        if (duration <= 0.0f)
        {
            value = forward ? to : from;
            elapsed = forward ? duration : 0.0f;
            return;
        }
        elapsed += forward ? aDeltaTime : -aDeltaTime;
        if (pingPong)
        {
            if (forward && elapsed >= duration)
            {
                elapsed = duration;
                if (loops != 0)
                {
                    forward = false;
                    // A negative count stays negative, so such a tween never runs out of loops.
                    loops -= loops > 0 ? 1 : 0;
                }
            }
            else if (!forward && elapsed <= 0.0f)
            {
                elapsed = 0.0f;
                if (loops != 0)
                {
                    forward = true;
                    loops -= loops > 0 ? 1 : 0;
                }
            }
        }
        else if (elapsed >= duration)
        {
            if (loops != 0)
            {
                loops -= loops > 0 ? 1 : 0;
                // Example: duration 2 and elapsed 2.5 wrap to 0.5, keeping the overshoot instead
                // of restarting at 0.
                elapsed = std::fmod(elapsed, duration);
                if (elapsed < 0.0f)
                {
                    elapsed += duration;
                }
            }
            else
            {
                elapsed = duration;
            }
        }
        const float progress = std::clamp(elapsed / duration, 0.0f, 1.0f);
        value = from + (to - from) * EaseInOutExpo(progress);
    }
}
