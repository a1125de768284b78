#pragma once
#include <random>

namespace Korvel
{
    // The engine's one random generator. Starts from the standard default
    // seed; the application reseeds it once at start-up. Not guarded: draw
    // from it on the main thread.
    extern std::mt19937 RandomEngine;

    // Reseeds RandomEngine with one value from std::random_device.
    void ReseedRandomEngine();
}
