#include "Korvel/rendering/ViewBounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Korvel
{
	namespace
	{
		using Matrix = CommonUtilities::Matrix4x4<float>;
		using Vector4 = CommonUtilities::Vector4<float>;

		constexpr BoundsBox EmptyBox{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
			std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};

		void Grow(BoundsBox& aBox, const Vector4& aPoint)
		{
			const float point[3] = {aPoint.x, aPoint.y, aPoint.z};
			for (int i = 0; i < 3; ++i)
			{
				aBox[size_t(i)] = std::min(aBox[size_t(i)], point[i]);
				aBox[size_t(i) + 3] = std::max(aBox[size_t(i) + 3], point[i]);
			}
		}

		// Bit per side a clip-space point is outside of, by a margin (a
		// thousandth of w across the screen, under a pixel at any size; far
		// less in depth) so that the rasteriser's rounding cannot bring a point
		// just outside in.
		uint32_t OutsideSides(const Vector4& aClip)
		{
			const float margin = 1e-3f * std::abs(aClip.w);
			const float depthMargin = 1e-5f * std::abs(aClip.w);
			uint32_t sides = 0;
			sides |= aClip.x < -aClip.w - margin ? 1u : 0u;
			sides |= aClip.x > aClip.w + margin ? 2u : 0u;
			sides |= aClip.y < -aClip.w - margin ? 4u : 0u;
			sides |= aClip.y > aClip.w + margin ? 8u : 0u;
			sides |= aClip.z > aClip.w + depthMargin ? 16u : 0u;
			return sides;
		}

		// The sides all eight corners are outside of.
		uint32_t BoxOutsideSides(const BoundsBox& aBox, const Matrix& aToClip)
		{
			uint32_t sides = 31;
			for (int corner = 0; corner < 8 && sides != 0; ++corner)
			{
				const Vector4 point(aBox[(corner & 1) ? 3 : 0], aBox[(corner & 2) ? 4 : 1], aBox[(corner & 4) ? 5 : 2], 1.0f);
				sides &= OutsideSides(point * aToClip);
			}
			return sides;
		}
	}

	MeshBounds MakeMeshBounds(const std::vector<MeshVertex>& aVertices, uint32_t aBoneCount)
	{
		MeshBounds bounds;
		bounds.myBox = EmptyBox;
		std::vector<BoundsBox> bones(aBoneCount, EmptyBox);
		std::vector<bool> used(aBoneCount, false);
		bool skinBounded = true;
		for (const MeshVertex& vertex : aVertices)
		{
			if (vertex.position.w != 1.0f || !std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y) ||
				!std::isfinite(vertex.position.z))
				return MeshBounds{};
			Grow(bounds.myBox, vertex.position);
			const float weights[4] = {vertex.skinWeights.x, vertex.skinWeights.y, vertex.skinWeights.z, vertex.skinWeights.w};
			bool moved = false;
			for (size_t i = 0; i < 4; ++i)
			{
				if (!(weights[i] >= 0.0f) || !std::isfinite(weights[i]))
					skinBounded = false;
				else if (weights[i] > 0.0f)
				{
					if (vertex.jointIds[i] >= aBoneCount)
					{
						skinBounded = false;
						continue;
					}
					moved = true;
					used[vertex.jointIds[i]] = true;
					Grow(bones[vertex.jointIds[i]], vertex.position);
				}
			}
			skinBounded = skinBounded && moved;
		}
		bounds.myBounded = true;
		if (skinBounded)
			for (uint32_t bone = 0; bone < aBoneCount; ++bone)
				if (used[bone])
					bounds.myBones.emplace_back(bone, bones[bone]);
		return bounds;
	}

	bool BoxMayBeSeen(const BoundsBox& aBox, const Matrix& aToClip) { return BoxOutsideSides(aBox, aToClip) == 0; }

	bool SkinnedMayBeSeen(const MeshBounds& aBounds, const Matrix* aBones, const Matrix& aToClip)
	{
		if (!aBounds.myBounded || aBounds.myBones.empty())
			return true;
		uint32_t sides = 31;
		for (const auto& [bone, box] : aBounds.myBones)
		{
			sides &= BoxOutsideSides(box, aBones[bone] * aToClip);
			if (sides == 0)
				return true;
		}
		return false;
	}

	BoundingSphere SkinnedBoundingSphere(const MeshBounds& aBounds, const Matrix* aBones, const Matrix& aWorld)
	{
		if (!aBounds.myBounded || aBounds.myBones.empty())
			return {};
		// In homogeneous terms a skinned vertex is the weighted sum of the
		// vertex under each of its bones; with every w above zero its point
		// is a blend of theirs, and so stays within the box of their points.
		BoundsBox placed = EmptyBox;
		for (const auto& [bone, box] : aBounds.myBones)
		{
			const Matrix toWorld = aBones[bone] * aWorld;
			for (int corner = 0; corner < 8; ++corner)
			{
				const Vector4 point = Vector4(box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2], 1.0f) * toWorld;
				if (!(point.w > 0.0f))
					return {};
				Grow(placed, Vector4(point.x / point.w, point.y / point.w, point.z / point.w, 1.0f));
			}
		}
		const CommonUtilities::Vector3<float> low{placed[0], placed[1], placed[2]}, high{placed[3], placed[4], placed[5]};
		const float radius = (high - low).Length() * 0.5f;
		if (!std::isfinite(radius))
			return {};
		return {(low + high) * 0.5f, radius, true};
	}
}
