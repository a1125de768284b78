// Sampling the current animation into the skinning palette: nearest-frame
// and interpolated modes, the cross-fade from the previous animation, layers
// over bone sub-trees, and the socket matrices published on the way.
#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/animation/ClipSampling.h>

#include <CommonUtilities/TransformMath.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
	using namespace ClipSampling;

	namespace
	{
		const CommonUtilities::Matrix4x4<float> theIdentity;

		const AnimatedModel::Skeleton& SkeletonOf(const AnimatedRenderItem& aItem)
		{
			return aItem.model->GetSkeleton();
		}

		// The bone's children that a pose array can hold.
		template <typename F>
		void ForEachChild(const AnimatedModel::Skeleton& aSkeleton, int32_t aBone, F&& aFunction)
		{
			for (const int32_t child : aSkeleton.bones[static_cast<size_t>(aBone)].children)
			{
				if (child >= 0 && static_cast<size_t>(child) < aSkeleton.bones.size())
				{
					aFunction(child);
				}
			}
		}

		// The bone's key at a frame; null when the clip or that frame lacks the bone.
		const AnimationKey* FindKey(const AnimationAsset& aClip, const std::vector<int32_t>& aTracks, uint64_t aFrame, int32_t aBone)
		{
			const int32_t track = aTracks[static_cast<size_t>(aBone)];
			return track < 0 ? nullptr : aClip.GetKey(aFrame, track);
		}
	}

	bool AnimationComponent::HasPoseableSkeleton() const
	{
		if (!myRenderItem.model || !myRenderItem.model->GetSkeletonMesh())
		{
			return false;
		}
		const size_t count = SkeletonOf(myRenderItem).bones.size();
		return count > 0 && count <= MaxAnimatedBones;
	}

	bool AnimationComponent::SampleNearest(float aDeltaTime, uint64_t& aFrameIndex)
	{
		AnimationEntry& entry = myRenderItem.animations.at(myCurrentAnimation);
		entry.time += aDeltaTime;
		const AnimationAsset& clip = myRenderItem.model->GetAnimation(entry.name);
		if (!IsSampleable(clip))
		{
			// Nothing to show: a one-shot ends at once so that whoever waits
			// for its end goes on.
			if (!entry.loop)
			{
				entry.time = 0.0f;
				myCurrentAnimation.clear();
				myFinished = true;
			}
			return false;
		}
		const uint64_t count = clip.GetFrames().size();
		const uint64_t frame = NearestFrame(clip, entry.time);
		aFrameIndex = frame;
		myPlayedFrame = TruncateFrame(clip.GetFrameRate() * entry.time);
		if (!entry.loop && frame >= count - 1)
		{
			// The last frame is shown once more below. The finished flag is
			// set (not cleared) so that a state waiting for the end can leave.
			entry.time = 0.0f;
			myCurrentAnimation.clear();
			myFinished = true;
		}
		EvaluateNearest(clip, *myRenderItem.model->GetBoneTracks(clip), frame, 0, theIdentity, myRenderItem.bones);
		ApplyLayers(entry, aDeltaTime);
		return true;
	}

	bool AnimationComponent::SampleInterpolated(float aDeltaTime, uint64_t& aFrameIndex)
	{
		AnimationEntry& entry = myRenderItem.animations.at(myCurrentAnimation);
		if (!myFinished)
		{
			entry.time += aDeltaTime;
		}
		const AnimationAsset& clip = myRenderItem.model->GetAnimation(entry.name);
		const float duration = clip.GetDuration();
		const bool ended = !entry.loop && entry.time >= duration;
		if (ended)
		{
			entry.time = duration;
			myFinished = true;
		}
		if (!IsSampleable(clip))
		{
			if (!entry.loop)
			{
				entry.time = duration;
				myFinished = true;
			}
			return false;
		}
		const float sampleTime = ended ? duration - 0.001f : WrapTime(entry.time, duration);
		FramePosition position = PositionAt(clip, sampleTime);
		aFrameIndex = position.i;
		myPlayedFrame = TruncateFrame(entry.time / (1.0f / clip.GetFrameRate()));
		if (!entry.loop && myFinished)
		{
			const uint64_t last = clip.GetFrames().size() - 1;
			const float held = position.fraction + static_cast<float>(position.i);
			position = { last, last, held - static_cast<float>(last) };
		}
		if (!myPreviousAnimation.empty())
		{
			CrossFade(aDeltaTime, clip, position.i, position.j, position.fraction);
		}
		else
		{
			EvaluateInterpolated(clip, *myRenderItem.model->GetBoneTracks(clip), position.i, position.j, position.fraction, 0, theIdentity, myRenderItem.bones);
		}
		ApplyLayers(entry, aDeltaTime);
		return true;
	}

	void AnimationComponent::CrossFade(float aDeltaTime, const AnimationAsset& aClip, uint64_t aI, uint64_t aJ, float aFraction)
	{
		const auto previous = myRenderItem.animations.find(myPreviousAnimation);
		const AnimationAsset* previousClip = nullptr;
		if (previous != myRenderItem.animations.end() && myRenderItem.model->HasAnimation(previous->second.name))
		{
			previousClip = &myRenderItem.model->GetAnimation(previous->second.name);
		}
		if (previousClip == nullptr || !IsSampleable(*previousClip))
		{
			// Nothing to fade from: the current pose alone.
			myPreviousAnimation.clear();
			EvaluateInterpolated(aClip, *myRenderItem.model->GetBoneTracks(aClip), aI, aJ, aFraction, 0, theIdentity, myRenderItem.bones);
			return;
		}

		AnimationEntry& entry = previous->second;
		const float duration = previousClip->GetDuration();
		const bool held = !entry.loop && entry.time >= duration;
		float sampleTime = 0.0f;
		if (held)
		{
			myBlendTimer += aDeltaTime;
			sampleTime = duration - 0.001f;
		}
		else
		{
			entry.time += aDeltaTime;
			myBlendTimer += aDeltaTime;
			sampleTime = WrapTime(entry.time, duration);
		}
		FramePosition from = PositionAt(*previousClip, sampleTime);
		if (held)
		{
			from.i = from.j = previousClip->GetFrames().size() - 1;
		}

		LocalPose current;
		LocalPose fading;
		SampleLocalPose(aClip, *myRenderItem.model->GetBoneTracks(aClip), aI, aJ, aFraction, 0, current);
		SampleLocalPose(*previousClip, *myRenderItem.model->GetBoneTracks(*previousClip), from.i, from.j, from.fraction, 0, fading);

		// A blend time of 0 (or less) takes the new animation at once.
		float weight = myBlendTime > 0.0f ? myBlendTimer / myBlendTime : 1.0f;
		if (!(weight >= 0.0f))
		{
			weight = 0.0f;
		}
		weight = std::min(weight, 1.0f);
		BlendPoses(fading, current, myRenderItem.bones, weight, 0, theIdentity);
		if (weight >= 1.0f)
		{
			myPreviousAnimation.clear();
		}
	}

	void AnimationComponent::ApplyLayers(AnimationEntry& aEntry, float aDeltaTime)
	{
		if (aEntry.layers.empty())
		{
			return;
		}
		const AnimatedModel& model = *myRenderItem.model;
		const AnimatedModel::Skeleton& skeleton = model.GetSkeleton();
		AnimationBuffer scratch;
		bool scratchUsed = false;
		for (AnimationLayer& layer : aEntry.layers)
		{
			layer.time += aDeltaTime;
			// A layer whose clip or bone the model lacks has nothing to lay
			// over the pose (the set's reader reported it).
			if (!model.HasAnimation(layer.clip))
			{
				continue;
			}
			const auto bone = skeleton.boneIndices.find(layer.bone);
			if (bone == skeleton.boneIndices.end() || bone->second < 0 || static_cast<size_t>(bone->second) >= skeleton.bones.size())
			{
				continue;
			}
			const AnimationAsset& clip = model.GetAnimation(layer.clip);
			if (!IsSampleable(clip))
			{
				continue;
			}
			const int32_t root = bone->second;
			const int32_t parent = skeleton.bones[static_cast<size_t>(root)].parent;
			// A layer on a root bone has the model's origin as its parent.
			CommonUtilities::Matrix4x4<float> parentModel;
			if (parent >= 0 && static_cast<size_t>(parent) < skeleton.bones.size())
			{
				parentModel = skeleton.bones[static_cast<size_t>(parent)].offset.GetFastInverse() * myRenderItem.bones[static_cast<size_t>(parent)];
			}
			if (scratchUsed)
			{
				scratch = AnimationBuffer();
			}
			scratchUsed = true;
			const std::shared_ptr<const std::vector<int32_t>> tracks = model.GetBoneTracks(clip);
			if (myRenderItem.interpolated)
			{
				const FramePosition position = PositionAt(clip, WrapTime(layer.time, clip.GetDuration()));
				EvaluateInterpolated(clip, *tracks, position.i, position.j, position.fraction, root, parentModel, scratch);
			}
			else
			{
				EvaluateNearest(clip, *tracks, NearestFrame(clip, layer.time), root, parentModel, scratch);
			}
			CopySubtree(root, scratch);
		}
	}

	void AnimationComponent::EvaluateNearest(const AnimationAsset& aClip, const Tracks& aTracks, uint64_t aFrame, int32_t aBone, const Matrix4x4f& aParent, AnimationBuffer& aOut)
	{
		const AnimatedModel::Skeleton& skeleton = SkeletonOf(myRenderItem);
		const AnimationKey* key = FindKey(aClip, aTracks, aFrame, aBone);
		if (key == nullptr)
		{
			return;
		}
		const Matrix4x4f model = key->matrix * aParent;
		aOut[static_cast<size_t>(aBone)] = skeleton.bones[static_cast<size_t>(aBone)].offset * model;
		PublishSocket(aBone, model);
		ForEachChild(skeleton, aBone, [&](int32_t aChild) { EvaluateNearest(aClip, aTracks, aFrame, aChild, model, aOut); });
	}

	void AnimationComponent::EvaluateInterpolated(const AnimationAsset& aClip, const Tracks& aTracks, uint64_t aI, uint64_t aJ, float aFraction, int32_t aBone, const Matrix4x4f& aParent, AnimationBuffer& aOut)
	{
		const AnimatedModel::Skeleton& skeleton = SkeletonOf(myRenderItem);
		const AnimationKey* first = FindKey(aClip, aTracks, aI, aBone);
		const AnimationKey* second = first != nullptr ? FindKey(aClip, aTracks, aJ, aBone) : nullptr;
		if (second == nullptr)
		{
			return;
		}
		const Matrix4x4f model = CommonUtilities::BlendDecomposed(first->parts, second->parts, aFraction) * aParent;
		aOut[static_cast<size_t>(aBone)] = skeleton.bones[static_cast<size_t>(aBone)].offset * model;
		PublishSocket(aBone, model);
		ForEachChild(skeleton, aBone, [&](int32_t aChild) { EvaluateInterpolated(aClip, aTracks, aI, aJ, aFraction, aChild, model, aOut); });
	}

	void AnimationComponent::SampleLocalPose(const AnimationAsset& aClip, const Tracks& aTracks, uint64_t aI, uint64_t aJ, float aFraction, int32_t aBone, LocalPose& aOut) const
	{
		const AnimatedModel::Skeleton& skeleton = SkeletonOf(myRenderItem);
		const AnimationKey* first = FindKey(aClip, aTracks, aI, aBone);
		const AnimationKey* second = first != nullptr ? FindKey(aClip, aTracks, aJ, aBone) : nullptr;
		if (second == nullptr)
		{
			return;
		}
		aOut.bones[static_cast<size_t>(aBone)] = CommonUtilities::BlendParts(first->parts, second->parts, aFraction);
		ForEachChild(skeleton, aBone, [&](int32_t aChild) { SampleLocalPose(aClip, aTracks, aI, aJ, aFraction, aChild, aOut); });
	}

	void AnimationComponent::BlendPoses(const LocalPose& aFrom, const LocalPose& aTo, AnimationBuffer& aOut, float aWeight, int32_t aBone, const Matrix4x4f& aParent)
	{
		const AnimatedModel::Skeleton& skeleton = SkeletonOf(myRenderItem);
		const size_t index = static_cast<size_t>(aBone);
		const Matrix4x4f model = CommonUtilities::BlendDecomposed(aFrom.bones[index], aTo.bones[index], aWeight) * aParent;
		aOut[index] = skeleton.bones[index].offset * model;
		ForEachChild(skeleton, aBone, [&](int32_t aChild) { BlendPoses(aFrom, aTo, aOut, aWeight, aChild, model); });
	}

	void AnimationComponent::CopySubtree(int32_t aBone, const AnimationBuffer& aScratch)
	{
		const size_t index = static_cast<size_t>(aBone);
		myRenderItem.bones[index] = aScratch[index];
		ForEachChild(SkeletonOf(myRenderItem), aBone, [&](int32_t aChild) { CopySubtree(aChild, aScratch); });
	}

	void AnimationComponent::PublishSocket(int32_t aBone, const Matrix4x4f& aModel)
	{
		const AnimatedModel::Skeleton& skeleton = SkeletonOf(myRenderItem);
		const std::string& key = skeleton.bones[static_cast<size_t>(aBone)].socketName;
		if (key.empty())
		{
			return;
		}
		const auto socket = skeleton.sockets.find(key);
		if (socket == skeleton.sockets.end())
		{
			return;
		}
		// The socket's transform is relative to its bone, so it comes first.
		const Matrix4x4f world = socket->second.matrix * aModel * myRenderItem.world;
		const auto published = mySockets.find(socket->second.name);
		if (published != mySockets.end())
		{
			published->second = world;
		}
		else
		{
			mySockets.emplace(socket->second.name, world);
		}
	}
}
