#pragma once
// A skinned model: a Model on a skeleton mesh, with the skeleton types that
// skeleton meshes hold and the clips of the model's animation set.
#include <Korvel/rendering/Model.h>

#include <CommonUtilities/Hash.h>
#include <CommonUtilities/Matrix4x4.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	class AnimationAsset;
	class SkeletonMeshAsset;

	// Skinning palettes and pose scratch buffers hold this many bones; larger
	// skeletons are refused by the animation code.
	inline constexpr std::size_t MaxAnimatedBones = 128;

	class AnimatedModel : public Model
	{
	public:
		struct Bone
		{
			// Inverse bind matrix: takes a model-space vertex of the bind pose
			// into bone space (translation in the fourth row).
			CommonUtilities::Matrix4x4<float> offset;
			int32_t parent = -1;
			std::vector<int32_t> children;
			std::string name;
			// Key in the skeleton's socket map of the socket on this bone; empty when none.
			std::string socketName;
		};

		struct Socket
		{
			// Relative to the bone: applied before the bone's model-space matrix.
			CommonUtilities::Matrix4x4<float> matrix;
			// The bone it hangs on, -1 when none.
			int32_t parent = -1;
			// The name under which the animation component publishes the socket.
			std::string name;
		};

		// Bone 0 is the root every pose evaluation starts from; a bone's index
		// in bones is its index everywhere (chains, palettes).
		struct Skeleton
		{
			std::vector<Bone> bones;
			std::unordered_map<std::string, int32_t> boneIndices;
			std::unordered_map<std::string, Socket> sockets;
		};

		using AnimationMap = std::unordered_map<std::string, std::shared_ptr<AnimationAsset>, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

		AnimatedModel();

		// Model::Init on the skeleton mesh, which is kept; aMesh must be a
		// SkeletonMeshAsset.
		void Init(std::string_view aName, std::shared_ptr<MeshAsset> aMesh) override;

		// The skeleton held by the skeleton mesh; the model must have been initialised.
		const Skeleton& GetSkeleton() const;
		const std::shared_ptr<SkeletonMeshAsset>& GetSkeletonMesh() const { return mySkeletonMesh; }

		// Clips by animation-set name (exact case). GetAnimation throws
		// std::out_of_range for a name HasAnimation denies.
		bool HasAnimation(std::string_view aName) const;
		const AnimationAsset& GetAnimation(std::string_view aName) const;
		// Stores aAnimation (not null) under aName, replacing what was there.
		void SetAnimation(std::string_view aName, std::shared_ptr<AnimationAsset> aAnimation);
		AnimationMap& GetAnimations() { return myAnimations; }
		const AnimationMap& GetAnimations() const { return myAnimations; }

		// For each bone of the skeleton, the clip's track of the bone's name
		// (-1 when the clip has none). Worked out once per build of the clip
		// and of the skeleton; main thread only. The list stays valid while
		// the caller holds it.
		std::shared_ptr<const std::vector<int32_t>> GetBoneTracks(const AnimationAsset& aClip) const;

	private:
		struct BoneTracks
		{
			uint64_t clipBuild = 0;
			std::shared_ptr<const std::vector<int32_t>> tracks;
		};

		std::shared_ptr<SkeletonMeshAsset> mySkeletonMesh;
		AnimationMap myAnimations;
		mutable std::vector<BoneTracks> myBoneTracks;
		mutable uint64_t myBoneTracksSkeletonBuild = 0;
	};
}
