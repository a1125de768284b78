#pragma once
#include <cstdint>

namespace Korvel
{
    class RenderQueue;
    class Scene;

    // Hands a UI scene's active multi-sprite sprites, sprites and texts to the
    // queue, in that order. aDepth (1 for the topmost layer, larger further
    // down) is written into the high 16 bits of each sprite's z-order word.
    // Active flags are not consulted.
    void SubmitUIComponents(Scene& aScene, RenderQueue& aQueue, uint16_t aDepth);
}
