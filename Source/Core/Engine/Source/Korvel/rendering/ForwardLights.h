#pragma once
// Which lights touch a forward item that asks to be lit on its own: the
// item's world bounds against each light's range, nearest first.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Korvel
{
	class LightInstance;

	struct WorldBounds
	{
		CommonUtilities::Vector3<float> myMin;
		CommonUtilities::Vector3<float> myMax;
	};

	// The axis-aligned box around the eight corners of the box (minimum x, y,
	// z, maximum x, y, z) moved by the matrix.
	WorldBounds TransformBounds(const std::array<float, 6>& aBox, const CommonUtilities::Matrix4x4<float>& aMatrix);

	// Up to eight light slots (indices into aLights, of which only the first
	// 60 count), nearest to aItemPosition first; unused entries are -1.
	// The box's top is raised by 20 units before the test. A point or spot
	// light touches the box when the distance from its position to the box is
	// below its range: a light exactly at its range adds nothing, and a range
	// that is not a number touches nothing. A directional light has no range
	// and touches every item, ahead of the other lights.
	std::array<int32_t, 8> SelectForwardLights(const WorldBounds& aBounds, const CommonUtilities::Vector3<float>& aItemPosition,
		const std::vector<LightInstance*>& aLights);
}
