#pragma once
#include <CommonUtilities/Vector3.h>

#include <vector>

namespace Korvel
{
    class Video;
    struct Sprite;
    class TextMesh;

    // The frame's hand-over between what wants to be drawn and the frame
    // recorder. The application owns one; each frame it is cleared, the layers
    // submit to it, and it is prepared for the camera position.
    //
    // Videos, sprites and texts are the submission kinds so far (meshes,
    // lights and particle systems arrive with the renderer's passes), so
    // preparing has nothing to sort yet.
    class RenderQueue
    {
    public:
        void Clear()
        {
            myVideos.clear();
            mySprites.clear();
            myTexts.clear();
        }
        void Prepare(const CommonUtilities::Vector3<float>& aCameraPosition) { (void)aCameraPosition; }

        // A video whose newest picture is drawn this frame (null ignored); the
        // frame recorder refreshes each one's texture through its command list.
        void SubmitVideo(Video* aVideo)
        {
            if (aVideo)
                myVideos.push_back(aVideo);
        }
        const std::vector<Video*>& GetVideos() const { return myVideos; }

        // Screen overlays, drawn in submission order; null is ignored.
        void SubmitSprite(Sprite* aSprite)
        {
            if (aSprite != nullptr)
            {
                mySprites.push_back(aSprite);
            }
        }
        void SubmitText(TextMesh* aText)
        {
            if (aText != nullptr)
            {
                myTexts.push_back(aText);
            }
        }
        const std::vector<Sprite*>& GetSprites() const { return mySprites; }
        const std::vector<TextMesh*>& GetTexts() const { return myTexts; }

    private:
        std::vector<Video*> myVideos;
        std::vector<Sprite*> mySprites;
        std::vector<TextMesh*> myTexts;
    };
}
