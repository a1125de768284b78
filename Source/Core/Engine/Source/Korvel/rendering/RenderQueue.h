#pragma once
#include <CommonUtilities/Vector3.h>

#include <vector>

namespace Korvel
{
    class Video;

    // The frame's hand-over between what wants to be drawn and the frame
    // recorder. The application owns one; each frame it is cleared, the layers
    // submit to it, and it is prepared for the camera position.
    //
    // Videos are the one submission kind so far (meshes, lights, texts,
    // sprites and particle systems arrive with the renderer's passes), so
    // preparing has nothing to sort yet.
    class RenderQueue
    {
    public:
        void Clear() { myVideos.clear(); }
        void Prepare(const CommonUtilities::Vector3<float>& aCameraPosition) { (void)aCameraPosition; }

        // A video whose newest picture is drawn this frame (null ignored); the
        // frame recorder refreshes each one's texture through its command list.
        void SubmitVideo(Video* aVideo)
        {
            if (aVideo)
                myVideos.push_back(aVideo);
        }
        const std::vector<Video*>& GetVideos() const { return myVideos; }

    private:
        std::vector<Video*> myVideos;
    };
}
