/*
 * Defines the shared Mersenne Twister and reseeds it from std::random_device.
 */
#include <Korvel/core/RandomEngine.h>

namespace Korvel
{
    std::mt19937 RandomEngine;

    void ReseedRandomEngine()
    {
        std::random_device device;
        RandomEngine.seed(device());
    }
}
