#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/video/Video.h>

namespace Korvel
{
	// A video file (".mp4", ".mov") as an asset: the player itself. Any name
	// is taken. It loads only once the renderer has a device, and a reload of
	// a loaded video is refused, leaving the playing video as it was.
	class VideoAsset : public Asset, public Video
	{
	public:
		// The audio track is not decoded.
		bool Load(const std::filesystem::path& aPath) override;
	};
}
