#pragma once
// The skeleton a skeletal mesh carries for animated models.
#include <CommonUtilities/Matrix4x4.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	struct AnimatedModel
	{
		struct Bone
		{
			// Inverse bind matrix of the bone, translation in the fourth row.
			CommonUtilities::Matrix4x4<float> offset;
			int32_t parent = -1;
			std::vector<int32_t> children;
			std::string name;
			std::string socketName;
		};

		struct Socket
		{
			CommonUtilities::Matrix4x4<float> matrix;
			int32_t parent = -1;
			std::string name;
		};

		struct Skeleton
		{
			std::vector<Bone> bones;
			std::unordered_map<std::string, int32_t> boneIndices;
			std::unordered_map<std::string, Socket> sockets;
		};
	};
}
