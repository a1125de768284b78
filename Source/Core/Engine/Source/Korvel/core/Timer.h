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
        float GetDeltaTime() const { return myDeltaTime; }
        double GetTotalTime() const { return myTotalTime; }

    private:
        int64_t myCurrentTime = 0;
        int64_t myLastTime = 0;
        float myDeltaTime = 0.0f;
        double myTotalTime = 0.0;
    };
}
