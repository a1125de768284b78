#include "Korvel/rendering/LightScreenBounds.h"

#include <CommonUtilities/Vector4.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
	namespace
	{
		// Margins of a pixel, of a thousandth of the view depth plus a
		// centimetre and of a few steps of the depth buffer near 1: the bounds
		// must hold every pixel the range reaches despite rounding.
		constexpr int32_t PixelMargin = 1;
		constexpr double DepthMargin = 1e-3;
		constexpr float DepthBufferMargin = 1.0f / 1048576.0f;

		// The slopes (side over depth) of the two lines from the eye that touch
		// the circle of aRadius around (aSide, aDepth), smaller first; the
		// circle lies wholly in front of the eye.
		void TangentSlopes(double aSide, double aDepth, double aRadius, double& aLow, double& aHigh)
		{
			const double centre = std::atan2(aSide, aDepth);
			const double half = std::asin(std::min(1.0, aRadius / std::sqrt(aSide * aSide + aDepth * aDepth)));
			aLow = std::tan(centre - half);
			aHigh = std::tan(centre + half);
		}

		// Target depth of view depth aZ (in front of the near plane).
		float DepthAt(double aZ, const CommonUtilities::Matrix4x4<float>& aProjection)
		{
			const CommonUtilities::Vector4<float> clip = CommonUtilities::Vector4<float>(0.0f, 0.0f, float(aZ), 1.0f) * aProjection;
			if (!(clip.w > 0.0f))
				return 1.0f;
			return std::clamp(clip.z / clip.w + DepthBufferMargin, 0.0f, 1.0f);
		}
	}

	void ScreenBounds::Unite(const ScreenBounds& aOther)
	{
		if (aOther.IsEmpty())
			return;
		if (IsEmpty())
		{
			*this = aOther;
			return;
		}
		left = std::min(left, aOther.left);
		top = std::min(top, aOther.top);
		right = std::max(right, aOther.right);
		bottom = std::max(bottom, aOther.bottom);
		maxDepth = std::max(maxDepth, aOther.maxDepth);
	}

	ScreenBounds ScreenBounds::Full(uint32_t aWidth, uint32_t aHeight)
	{
		return {0, 0, int32_t(aWidth), int32_t(aHeight), 1.0f};
	}

	ScreenBounds GetSphereScreenBounds(const CommonUtilities::Vector3<float>& aCentre, float aRadius, const ScreenView& aView)
	{
		const CommonUtilities::Vector4<float> centre = CommonUtilities::Vector4<float>(aCentre.x, aCentre.y, aCentre.z, 1.0f) * aView.view;
		const double radius = std::max(double(aRadius), 0.0);
		const double farthest = (double(centre.z) + radius) * (1.0 + DepthMargin) + 1.0;
		if (!std::isfinite(farthest) || farthest <= double(aView.nearPlane))
			return {};
		ScreenBounds bounds = ScreenBounds::Full(aView.width, aView.height);
		bounds.maxDepth = DepthAt(farthest, aView.projection);
		if (double(centre.z) - radius <= double(aView.nearPlane))
			return bounds;

		// The rectangle of slopes holding the sphere, projected at depth 1.
		double slopes[2][2];
		TangentSlopes(centre.x, centre.z, radius, slopes[0][0], slopes[0][1]);
		TangentSlopes(centre.y, centre.z, radius, slopes[1][0], slopes[1][1]);
		double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
		for (double x : slopes[0])
			for (double y : slopes[1])
			{
				const CommonUtilities::Vector4<float> clip = CommonUtilities::Vector4<float>(float(x), float(y), 1.0f, 1.0f) * aView.projection;
				if (!(clip.w > 0.0f))
					return bounds;
				const double ndc[2] = {double(clip.x) / clip.w, double(clip.y) / clip.w};
				if (!std::isfinite(ndc[0]) || !std::isfinite(ndc[1]))
					return bounds;
				for (int i = 0; i < 2; ++i)
				{
					low[i] = std::min(low[i], ndc[i]);
					high[i] = std::max(high[i], ndc[i]);
				}
			}
		// Normalised x and y (up) to pixels (row 0 at the top), widened to whole pixels.
		const double width = double(aView.width), height = double(aView.height);
		auto clampTo = [](double aValue, double aLimit) { return int32_t(std::clamp(aValue, 0.0, aLimit)); };
		bounds.left = clampTo(std::floor((low[0] + 1.0) * 0.5 * width) - PixelMargin, width);
		bounds.right = clampTo(std::ceil((high[0] + 1.0) * 0.5 * width) + PixelMargin, width);
		bounds.top = clampTo(std::floor((1.0 - high[1]) * 0.5 * height) - PixelMargin, height);
		bounds.bottom = clampTo(std::ceil((1.0 - low[1]) * 0.5 * height) + PixelMargin, height);
		if (bounds.IsEmpty())
			return {};
		return bounds;
	}

	std::vector<LightGroup> GroupOverlappingLights(const ScreenBounds* aBounds, uint32_t aCount)
	{
		auto overlap = [](const ScreenBounds& aA, const ScreenBounds& aB) {
			return aA.left < aB.right && aB.left < aA.right && aA.top < aB.bottom && aB.top < aA.bottom;
		};
		std::vector<LightGroup> groups;
		for (uint32_t k = 0; k < std::min(aCount, 32u); ++k)
		{
			if (aBounds[k].IsEmpty())
				continue;
			LightGroup joined{aBounds[k], 1u << k};
			// A light can join groups that did not overlap before; the union
			// grows, so the search starts again until nothing more joins.
			for (bool merged = true; merged;)
			{
				merged = false;
				for (auto group = groups.begin(); group != groups.end(); ++group)
					if (overlap(group->bounds, joined.bounds))
					{
						joined.bounds.Unite(group->bounds);
						joined.members |= group->members;
						groups.erase(group);
						merged = true;
						break;
					}
			}
			groups.push_back(joined);
		}
		// In the order of their first members.
		std::sort(groups.begin(), groups.end(), [](const LightGroup& aA, const LightGroup& aB) {
			return (aA.members & (~aA.members + 1)) < (aB.members & (~aB.members + 1));
		});
		return groups;
	}
}
