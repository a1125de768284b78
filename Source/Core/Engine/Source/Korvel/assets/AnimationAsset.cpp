#include <Korvel/assets/AnimationAsset.h>

#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/LoadFault.h>

#include <atomic>
#include <cmath>

namespace Korvel
{
	bool AnimationAsset::Load(const std::filesystem::path& aPath)
	{
		if (myName.size() < 2 || std::string_view(myName).substr(0, 2) != "A_")
			return false;
		FbxAnimationData data;
		if (const FbxImportResult result = FbxLoader::ImportAnimation(aPath, data); !result.Succeeded())
		{
			NoteLoadFault(result.Describe());
			return false;
		}
		BuildClip(std::move(data));
		return true;
	}

	void AnimationAsset::BuildClip(FbxAnimationData&& aData)
	{
		std::vector<AnimationFrame> frames(aData.frames.size());
		for (size_t i = 0; i < aData.frames.size(); ++i)
		{
			frames[i].boneTransforms = std::move(aData.frames[i].localBoneTransforms);
			frames[i].events = std::move(aData.frames[i].events);
			frames[i].socketTransforms = std::move(aData.frames[i].localSocketTransforms);
		}
		myFrames = std::move(frames);
		myEventNames = std::move(aData.eventNames);
		myDuration = static_cast<float>(aData.duration);
		myFrameRate = aData.frameRate;
		BuildTracks();
	}

	void AnimationAsset::BuildTracks()
	{
		static std::atomic<uint64_t> theBuilds{ 0 };
		myTracks.clear();
		for (const AnimationFrame& frame : myFrames)
		{
			for (const auto& [bone, matrix] : frame.boneTransforms)
			{
				myTracks.try_emplace(bone, static_cast<int32_t>(myTracks.size()));
			}
		}
		myTrackCount = myTracks.size();
		myKeys.assign(myFrames.size() * myTrackCount, AnimationKey{});
		myKeyPresent.assign(myKeys.size(), 0);
		for (size_t f = 0; f < myFrames.size(); ++f)
		{
			for (const auto& [bone, matrix] : myFrames[f].boneTransforms)
			{
				const size_t index = f * myTrackCount + static_cast<size_t>(myTracks.at(bone));
				myKeys[index].matrix = matrix;
				myKeys[index].parts = CommonUtilities::DecomposeTransform(matrix);
				myKeyPresent[index] = 1;
			}
		}
		myBuildNumber = ++theBuilds;
	}

	int32_t AnimationAsset::FindTrack(std::string_view aBone) const
	{
		const auto track = myTracks.find(aBone);
		return track == myTracks.end() ? -1 : track->second;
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
