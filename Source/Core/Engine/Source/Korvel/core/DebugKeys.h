#pragma once
#include <functional>

namespace Korvel
{
    // The renderer's debug keys, tested once per frame. The actions are the
    // renderer's view toggles, bound by the application.
    struct DebugKeyActions
    {
        std::function<void(bool aForward)> cycleDebugView;
        std::function<void()> toggleBloom;
        std::function<void()> toggleSSAO;
        std::function<void(bool aForward)> cycleTonemapper;
        std::function<void()> toggleFXAA;
    };

    class DebugKeys
    {
    public:
        explicit DebugKeys(DebugKeyActions aActions) : myActions(std::move(aActions)) {}

        // F6 / F5 step the debug view forward / back (F6 wins), F1 bloom, F2
        // ambient occlusion, F4 / F3 the tone mapper (F4 wins), F8 FXAA.
        void Update();

    private:
        DebugKeyActions myActions;
    };
}
