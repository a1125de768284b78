#include <Korvel/assets/SkeletonMeshAsset.h>

#include <atomic>

namespace Korvel
{
	bool SkeletonMeshAsset::Load(const std::filesystem::path& aPath)
	{
		FbxMeshData data;
		if (!LoadMeshes(aPath, "SK_", data))
			return false;
		BuildSkeleton(data.skeleton);
		return true;
	}

	void SkeletonMeshAsset::BuildSkeleton(const FbxSkeleton& aSkeleton)
	{
		AnimatedModel::Skeleton skeleton;
		skeleton.bones.resize(aSkeleton.bones.size());
		for (size_t i = 0; i < aSkeleton.bones.size(); ++i)
		{
			const FbxBone& in = aSkeleton.bones[i];
			AnimatedModel::Bone& bone = skeleton.bones[i];
			bone.offset = in.offset;
			bone.parent = in.parent;
			bone.children = in.children;
			bone.name = in.name;
			skeleton.boneIndices.emplace(bone.name, static_cast<int32_t>(i));
		}
		for (const auto& [nodeName, in] : aSkeleton.sockets)
		{
			AnimatedModel::Socket socket;
			socket.matrix = in.matrix;
			socket.parent = in.parent;
			socket.name = in.nodeName;
			if (in.parent >= 0 && static_cast<size_t>(in.parent) < skeleton.bones.size())
				skeleton.bones[static_cast<size_t>(in.parent)].socketName = in.nodeName;
			skeleton.sockets.emplace(nodeName, std::move(socket));
		}
		mySkeleton = std::move(skeleton);
		static std::atomic<uint64_t> theBuilds{ 0 };
		myBuildNumber = ++theBuilds;
	}
}
