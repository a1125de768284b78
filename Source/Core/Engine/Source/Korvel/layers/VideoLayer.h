#pragma once
// Plays one video asset full screen (the loading screen is one) while the
// layer is on the stack. The mouse cursor is hidden while it is attached.
#include <Korvel/layers/Layer.h>

#include <memory>

namespace Korvel
{
	class Video;
	class VideoAsset;

	class VideoLayer : public Layer
	{
	public:
		// Without an asset the layer plays nothing. aLoop goes to the player.
		VideoLayer(std::shared_ptr<VideoAsset> aVideo, bool aLoop);
		~VideoLayer() override;

		void OnAttach() override;
		// The video asset's name, or "Video Layer" without one.
		std::string_view GetName() const override;
		void OnUpdate(float aDeltaTime) override;
		// Submits the player only while it is playing: an ended or not yet
		// started video shows nothing.
		void OnRender(RenderQueue& aQueue) override;
		void OnDetach() override;

		// The player inside the asset, or null without one.
		Video* GetVideoPlayer() const;

		// The most one update advances the video: a long frame (such as the
		// one that loaded it) does not skip the start.
		static constexpr float MaxVideoStep = 0.2f;

	protected:
		std::shared_ptr<VideoAsset> myVideo;
	};
}
