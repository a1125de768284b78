#pragma once
#include <cstdint>

namespace Korvel
{
    // The frame timer: steady-clock nanoseconds, delta as float seconds,
    // total as double seconds (accumulated from the float deltas).
    class Timer
    {
    public:
        void Reset();
        void Update();
        // A step above zero replaces the clock: every update advances the
        // timer by exactly that many seconds (scripted runs that must not
        // depend on how fast the machine draws). Zero goes back to the clock.
        void SetFixedStep(float aSeconds) { myFixedStep = aSeconds > 0.0f ? aSeconds : 0.0f; }
        float GetFixedStep() const { return myFixedStep; }
        float GetDeltaTime() const { return myDeltaTime; }
        double GetTotalTime() const { return myTotalTime; }

    private:
        int64_t myCurrentTime = 0;
        int64_t myLastTime = 0;
        float myDeltaTime = 0.0f;
        double myTotalTime = 0.0;
        float myFixedStep = 0.0f;
    };
}
