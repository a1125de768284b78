/*
 * Polls the renderer's debug keys on each Update call and runs the bound action for each key found
 * pressed; when none of them is pressed, nothing happens.
 */
#include <Korvel/core/DebugKeys.h>

#include <Korvel/input/Input.h>

namespace Korvel
{
    namespace
    {
        constexpr uint8_t F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F8 = 119;

        // Skips an empty std::function, which would throw if called, so any action may be left
        // unbound.
        template <typename F, typename... Args>
        void Call(const F& aAction, Args... aArgs)
        {
            if (aAction)
            {
                aAction(aArgs...);
            }
        }
    }

    void DebugKeys::Update()
    {
        if (Input::IsKeyPressed(F6))
        {
            Call(myActions.cycleDebugView, true);
        }
        else if (Input::IsKeyPressed(F5))
        {
            Call(myActions.cycleDebugView, false);
        }
        // The tests from here on are independent of the pairs, so several toggles can fire in one
        // Update.
        if (Input::IsKeyPressed(F1))
        {
            Call(myActions.toggleBloom);
        }
        if (Input::IsKeyPressed(F2))
        {
            Call(myActions.toggleSSAO);
        }
        if (Input::IsKeyPressed(F4))
        {
            Call(myActions.cycleTonemapper, true);
        }
        else if (Input::IsKeyPressed(F3))
        {
            Call(myActions.cycleTonemapper, false);
        }
        if (Input::IsKeyPressed(F8))
        {
            Call(myActions.toggleFXAA);
        }
    }
}
