#include <Korvel/assets/AnimationAsset.h>

#include <Korvel/assets/FbxLoader.h>

#include <cmath>

namespace Korvel
{
	bool AnimationAsset::Load(const std::filesystem::path& aPath)
	{
		if (myName.size() < 2 || std::string_view(myName).substr(0, 2) != "A_")
			return false;
		FbxAnimationData data;
		if (!FbxLoader::ImportAnimation(aPath, data).Succeeded())
			return false;
		std::vector<AnimationFrame> frames(data.frames.size());
		for (size_t i = 0; i < data.frames.size(); ++i)
		{
			frames[i].boneTransforms = std::move(data.frames[i].localBoneTransforms);
			frames[i].events = std::move(data.frames[i].events);
			frames[i].socketTransforms = std::move(data.frames[i].localSocketTransforms);
		}
		myFrames = std::move(frames);
		myEventNames = std::move(data.eventNames);
		myDuration = static_cast<float>(data.duration);
		myFrameRate = data.frameRate;
		return true;
	}

	const AnimationFrame* AnimationAsset::GetFrameAt(float aSeconds) const
	{
		if (myFrames.empty())
			return nullptr;
		const double frame = static_cast<double>(aSeconds) * myFrameRate;
		// Negative or non-finite play times show the first frame.
		if (!std::isfinite(frame) || frame < 0.0)
			return &myFrames.front();
		return &myFrames[static_cast<size_t>(std::fmod(std::trunc(frame), static_cast<double>(myFrames.size())))];
	}
}
