/*
 * Moves an item's local box into world space and picks the lights that reach it. TransformBounds
 * gives the world box, and SelectForwardLights tests each light against that box, then orders the
 * hits by squared distance to the item's position.
 */
#include "Korvel/rendering/ForwardLights.h"

#include "Korvel/rendering/Light.h"

#include <algorithm>

namespace Korvel
{
	WorldBounds TransformBounds(const std::array<float, 6>& aBox, const CommonUtilities::Matrix4x4<float>& aMatrix)
	{
		float minimum[3];
		float maximum[3];
		for (int column = 0; column < 3; ++column)
		{
			// The box's minimum corner moved, then each axis's extent added where
			// it pushes that way.
			float base = aMatrix(3, column);
			for (int axis = 0; axis < 3; ++axis)
				base += aBox[size_t(axis)] * aMatrix(axis, column);
			minimum[column] = base;
			maximum[column] = base;
			for (int axis = 0; axis < 3; ++axis)
			{
				// Example: x running 0..2 under a matrix that scales x by -1 gives base 0 and
				// reach -2, so that column spans -2..0.
				const float reach = (aBox[size_t(axis) + 3] - aBox[size_t(axis)]) * aMatrix(axis, column);
				minimum[column] += std::min(0.0f, reach);
				maximum[column] += std::max(0.0f, reach);
			}
		}
		return {{minimum[0], minimum[1], minimum[2]}, {maximum[0], maximum[1], maximum[2]}};
	}

	std::array<int32_t, 8> SelectForwardLights(const WorldBounds& aBounds, const CommonUtilities::Vector3<float>& aItemPosition,
		const std::vector<LightInstance*>& aLights)
	{
		struct Candidate
		{
			float key;
			int32_t slot;
		};
		Candidate candidates[60];
		int count = 0;
		const float top = aBounds.myMax.y + 20.0f;
		const size_t lightCount = std::min<size_t>(aLights.size(), 60);
		for (size_t q = 0; q < lightCount; ++q)
		{
			const LightData& data = aLights[q]->myData;
			const CommonUtilities::Vector3<float> position{data.myPosition[0], data.myPosition[1], data.myPosition[2]};
			// A key of -1 is below every squared distance, so directional lights sort first.
			if (aLights[q]->GetType() == LightType::Directional)
			{
				candidates[count++] = {-1.0f, int32_t(q)};
				continue;
			}
			// Example: a light at y 30 over a box whose top is y 5 clamps to the raised top 25,
			// which is 5 units away.
			const CommonUtilities::Vector3<float> closest{std::clamp(position.x, aBounds.myMin.x, aBounds.myMax.x),
				std::clamp(position.y, aBounds.myMin.y, top), std::clamp(position.z, aBounds.myMin.z, aBounds.myMax.z)};
			const float distance = (position - closest).LengthSqr();
			// Both sides are squared, so no root is taken; a radius that is not a number fails the
			// first test.
			if (data.myRadius > 0.0f && distance < data.myRadius * data.myRadius)
				candidates[count++] = {(position - aItemPosition).LengthSqr(), int32_t(q)};
		}
		// The stable sort keeps equal keys in light index order.
		std::stable_sort(candidates, candidates + count, [](const Candidate& aA, const Candidate& aB) { return aA.key < aB.key; });
		std::array<int32_t, 8> slots;
		slots.fill(-1);
		for (int i = 0; i < count && i < 8; ++i)
			slots[size_t(i)] = candidates[i].slot;
		return slots;
	}
}
