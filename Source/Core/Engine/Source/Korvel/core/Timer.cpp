/*
 * Frame timing from the steady clock: Reset starts a run, then each Update either measures the gap
 * since the previous call or applies the fixed step.
 */
#include <Korvel/core/Timer.h>

#include <chrono>

namespace Korvel
{
    namespace
    {
        int64_t Now()
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        }
    }

    void Timer::Reset()
    {
        myLastTime = Now();
        myCurrentTime = Now();
        myTotalTime = 0.0;
        myDeltaTime = static_cast<float>(myCurrentTime - myLastTime) / 1e9f;
    }

    void Timer::Update()
    {
        myCurrentTime = Now();
        const int64_t elapsed = myCurrentTime - myLastTime;
        // myLastTime advances even under a fixed step, so a later return to the clock measures one
        // frame, not the whole stepped run.
        myLastTime = myCurrentTime;
        myDeltaTime = myFixedStep > 0.0f ? myFixedStep : static_cast<float>(elapsed) / 1e9f;
        myTotalTime += static_cast<double>(myDeltaTime);
    }
}
