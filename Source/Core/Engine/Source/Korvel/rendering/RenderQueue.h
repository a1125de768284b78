#pragma once
#include <CommonUtilities/Vector3.h>

namespace Korvel
{
    // The frame's hand-over between what wants to be drawn and the frame
    // recorder. The application owns one; each frame it is cleared, the layers
    // submit to it, and it is prepared for the camera position.
    //
    // No submission kind exists yet (meshes, lights, texts, sprites, videos
    // and particle systems arrive with the renderer's passes), so clearing
    // and preparing have nothing to work on.
    class RenderQueue
    {
    public:
        void Clear() {}
        void Prepare(const CommonUtilities::Vector3<float>& aCameraPosition) { (void)aCameraPosition; }
    };
}
