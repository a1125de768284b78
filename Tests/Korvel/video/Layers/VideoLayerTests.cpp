// The video layer driven frame by frame as the application drives it: its
// update, its render submission, and the texture refresh the renderer makes
// for each submitted video.
#include "Support/VideoTestSupport.h"

#include <Korvel/assets/VideoAsset.h>
#include <Korvel/layers/VideoLayer.h>
#include <Korvel/rendering/RenderQueue.h>

using namespace Korvel;
using namespace VideoTest;

namespace
{
	bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

	class VideoLayers : public RendererFixture
	{
	protected:
		std::shared_ptr<VideoAsset> LoadVideo(const char* aName, const char* aClip)
		{
			auto asset = std::make_shared<VideoAsset>();
			asset->SetName(aName);
			EXPECT_TRUE(asset->Load(Clip(aClip)));
			return asset;
		}

		// One application frame for aLayer: update, render submission, and
		// the renderer's refresh of what was submitted. Returns how many
		// videos were submitted.
		size_t Frame(Layer& aLayer, float aDeltaTime)
		{
			myQueue.Clear();
			aLayer.OnUpdate(aDeltaTime);
			aLayer.OnLateUpdate(aDeltaTime);
			aLayer.OnRender(myQueue);
			auto list = BeginList();
			for (Video* video : myQueue.GetVideos())
				video->UpdateTexture(*list);
			EXPECT_TRUE(list->Finish());
			Renderer::Get()->ExecuteCommandList(*list);
			Renderer::Get()->Present();
			return myQueue.GetVideos().size();
		}

		RenderQueue myQueue;
	};
}

TEST_F(VideoLayers, LayerWithoutAVideoPlaysNothingButHidesTheCursor)
{
	VideoLayer layer(nullptr, true);
	EXPECT_EQ(layer.GetName(), "Video Layer");
	EXPECT_EQ(layer.GetVideoPlayer(), nullptr);
	SDL_ShowCursor(SDL_ENABLE);
	layer.OnAttach();
	EXPECT_FALSE(CursorShown());
	EXPECT_EQ(Frame(layer, 0.1f), 0u);
	layer.OnDetach();
	EXPECT_TRUE(CursorShown());
}

TEST_F(VideoLayers, LayerPlaysItsVideoUntilTheEndThenSubmitsNothing)
{
	auto asset = LoadVideo("LoadingScreen", "Gradient.mov");
	VideoLayer layer(asset, false);
	EXPECT_EQ(layer.GetName(), "LoadingScreen");
	EXPECT_EQ(layer.GetVideoPlayer(), static_cast<Video*>(asset.get()));
	EXPECT_FALSE(asset->GetLoop());

	layer.OnAttach();
	EXPECT_EQ(asset->GetState(), Video::Ready);
	EXPECT_TRUE(asset->IsRewindPending());
	RenderQueue queue;
	layer.OnRender(queue);
	EXPECT_TRUE(queue.GetVideos().empty()) << "not submitted before its first update";

	// The frame that loaded the video was long: the video moves 0.2 s at most.
	layer.OnUpdate(3.0f);
	EXPECT_FLOAT_EQ(asset->GetClock(), 0.2f);
	EXPECT_EQ(asset->GetState(), Video::Playing);
	layer.OnRender(queue);
	ASSERT_EQ(queue.GetVideos().size(), 1u);
	EXPECT_EQ(queue.GetVideos()[0], layer.GetVideoPlayer());

	int frames = 0;
	while (Frame(layer, 0.1f) == 1u && frames < 50)
		++frames;
	EXPECT_EQ(frames, 8) << "frames 1 and 2 from the long first step, then 3 to 9; the end is found while rendering";
	EXPECT_EQ(asset->GetState(), Video::Ended);
	EXPECT_FALSE(asset->IsPlaying());
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Frame(layer, 0.1f), 0u) << "an ended video shows nothing";
	EXPECT_EQ(asset->GetState(), Video::Ended);
	layer.OnDetach();
}

TEST_F(VideoLayers, LoopingLayerKeepsSubmitting)
{
	auto asset = LoadVideo("LoadingScreen", "Gradient.mov");
	VideoLayer layer(asset, true);
	EXPECT_TRUE(asset->GetLoop());
	layer.OnAttach();
	int submitted = 0;
	for (int i = 0; i < 25; ++i)
		submitted += int(Frame(layer, 0.1f));
	EXPECT_GE(submitted, 24) << "at most the frame that found the end is skipped";
	EXPECT_NE(asset->GetState(), Video::Ended);
	layer.OnDetach();
}

TEST_F(VideoLayers, EachLayerShowsOrHidesTheCursorOnItsOwnAttachAndDetach)
{
	VideoLayer first(LoadVideo("First", "Gradient.mov"), false);
	VideoLayer second(nullptr, false);
	SDL_ShowCursor(SDL_ENABLE);
	first.OnAttach();
	second.OnAttach();
	EXPECT_FALSE(CursorShown());
	second.OnDetach();
	EXPECT_TRUE(CursorShown()) << "shown although the first layer is still attached";
	first.OnDetach();
	EXPECT_TRUE(CursorShown());
}
