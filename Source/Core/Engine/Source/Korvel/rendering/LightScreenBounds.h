#pragma once
// Where a light's range can show on a target: the pixel rectangle its sphere
// projects into and the deepest depth it reaches. The lighting passes shade
// only there (scissor and depth test); nothing outside can be lit by it, so
// the picture is the same.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <vector>

namespace Korvel
{
	struct ScreenBounds
	{
		// Pixels, row 0 at the top; right and bottom exclusive.
		int32_t left = 0, top = 0, right = 0, bottom = 0;
		// The target depth (0 near, 1 far) of the farthest point in range.
		float maxDepth = 0.0f;

		bool IsEmpty() const { return right <= left || bottom <= top; }
		// The smallest bounds holding both (an empty side adds nothing).
		void Unite(const ScreenBounds& aOther);
		// The whole target at the far plane.
		static ScreenBounds Full(uint32_t aWidth, uint32_t aHeight);
	};

	// The frame's view as the bounds need it: the view and projection
	// (left-handed, depth 0 at the near plane as the camera builds it), the
	// near plane and the target's size in pixels.
	struct ScreenView
	{
		CommonUtilities::Matrix4x4<float> view;
		CommonUtilities::Matrix4x4<float> projection;
		float nearPlane = 0.0f;
		uint32_t width = 0;
		uint32_t height = 0;
	};

	// Conservative bounds of a sphere: the whole width or height when it
	// reaches past the near plane (the camera inside it included), empty when
	// it lies wholly behind it or off the target.
	ScreenBounds GetSphereScreenBounds(const CommonUtilities::Vector3<float>& aCentre, float aRadius, const ScreenView& aView);

	// Lights whose bounds overlap, directly or through others: the union of
	// their bounds and bit k set for each member k.
	struct LightGroup
	{
		ScreenBounds bounds;
		uint32_t members = 0;
	};

	// The groups of the first aCount (at most 32) bounds, in the order of their
	// first members; lights with empty bounds belong to none. A pixel outside
	// a group's bounds lies outside each member's.
	std::vector<LightGroup> GroupOverlappingLights(const ScreenBounds* aBounds, uint32_t aCount);
}
