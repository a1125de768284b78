/*
 * Wraps one video asset as a layer. Attach starts playback and hides the cursor, and detach shows
 * the cursor again. Each update advances the player by a bounded step and stops it once it ends.
 * Render submits the player only while it is in the playing state.
 */
#include "Korvel/layers/VideoLayer.h"

#include <Korvel/assets/VideoAsset.h>
#include <Korvel/input/Window.h>
#include <Korvel/rendering/RenderQueue.h>

#include <algorithm>

namespace Korvel
{
	VideoLayer::VideoLayer(std::shared_ptr<VideoAsset> aVideo, bool aLoop)
		: myVideo(std::move(aVideo))
	{
		if (myVideo)
			myVideo->SetLoop(aLoop);
	}

	VideoLayer::~VideoLayer() = default;

	void VideoLayer::OnAttach()
	{
		if (myVideo)
			myVideo->Start();
		SetCursorVisible(false);
	}

	std::string_view VideoLayer::GetName() const { return myVideo ? myVideo->GetName() : "Video Layer"; }

	void VideoLayer::OnUpdate(float aDeltaTime)
	{
		if (!myVideo)
			return;
		// Example: a 1.5 s frame advances the video by only 0.2 s.
		myVideo->Update(std::min(aDeltaTime, MaxVideoStep));
		// Play is called on every update before the end, which keeps the player in the playing
		// state that OnRender checks for.
		if (myVideo->GetState() == Video::Ended)
			myVideo->Stop();
		else
			myVideo->Play();
	}

	void VideoLayer::OnRender(RenderQueue& aQueue)
	{
		if (myVideo && myVideo->GetState() == Video::Playing)
			aQueue.SubmitVideo(myVideo.get());
	}

	void VideoLayer::OnDetach() { SetCursorVisible(true); }

	Video* VideoLayer::GetVideoPlayer() const { return myVideo.get(); }
}
