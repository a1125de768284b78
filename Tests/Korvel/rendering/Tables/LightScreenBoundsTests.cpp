// The screen bounds of a light's range that the lighting passes shade
// within: every point of the sphere lands inside them, they are close to the
// sphere's own outline, and a sphere the camera is in, or that lies behind it
// or off the target, gives the whole target or nothing.
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/LightScreenBounds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Korvel;
using Vector3f = CommonUtilities::Vector3<float>;
using Vector4f = CommonUtilities::Vector4<float>;
using Matrix = CommonUtilities::Matrix4x4<float>;

namespace
{
	// The render target is 320 x 180 pixels. The camera, the sampling and the checks below all use
	// these sizes.
	constexpr uint32_t Width = 320;
	constexpr uint32_t Height = 180;

	// A camera at aEye looking at aTarget (world up is +y), as a screen view.
	ScreenView MakeView(const Vector3f& aEye, const Vector3f& aTarget)
	{
		const Camera camera(90.0f, 1.0f, 10000.0f, Width, Height);
		const Vector3f forward = (aTarget - aEye).GetNormalized();
		// The view direction must not be parallel to world +y; if it were, this cross product
		// would be zero and could not be normalized.
		const Vector3f right = Vector3f{0.0f, 1.0f, 0.0f}.Cross(forward).GetNormalized();
		const Vector3f up = forward.Cross(right);
		const Matrix transform(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, aEye.x, aEye.y, aEye.z, 1);
		return {transform.GetFastInverse(), camera.GetProjection(), camera.GetNear(), Width, Height};
	}

	// The pixel extent (clamped to the target) and largest depth of points
	// spread over the sphere's surface, all in front of the camera; false when
	// none is on the target.
	bool SampleSphere(const Vector3f& aCentre, float aRadius, const ScreenView& aView, float (&aExtent)[4], float& aMaxDepth)
	{
		// The extents start inverted, so the first point that is kept sets all four.
		aExtent[0] = aExtent[1] = 1e9f;
		aExtent[2] = aExtent[3] = -1e9f;
		aMaxDepth = 0.0f;
		bool any = false;
		// There are 65 polar steps, both poles included, times 128 azimuth steps, which gives 8320
		// surface points.
		for (int i = 0; i <= 64; ++i)
			for (int j = 0; j < 128; ++j)
			{
				const float polar = 3.14159265f * float(i) / 64.0f, azimuth = 6.2831853f * float(j) / 128.0f;
				const Vector3f point = aCentre +
					Vector3f{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)} * aRadius;
				const Vector4f clip = Vector4f(point.x, point.y, point.z, 1.0f) * aView.view * aView.projection;
				// clip.w is compared with the near distance, so points that are not beyond the
				// near plane add nothing, neither to the extent nor to the depth.
				if (clip.w <= aView.nearPlane)
					continue;
				// This maps normalized x from -1..1 to 0..Width, and y is flipped so that +1 is
				// row 0. For example, x/w = 0.5 gives 0.75 x 320 = 240.
				const float x = (clip.x / clip.w + 1.0f) * 0.5f * float(Width);
				const float y = (1.0f - clip.y / clip.w) * 0.5f * float(Height);
				aMaxDepth = std::max(aMaxDepth, clip.z / clip.w);
				// Only points that land on the target count toward the return value. Points off
				// the target still widen the extent, which is then clamped below.
				any = any || (x >= 0.0f && x <= float(Width) && y >= 0.0f && y <= float(Height));
				aExtent[0] = std::min(aExtent[0], x);
				aExtent[1] = std::min(aExtent[1], y);
				aExtent[2] = std::max(aExtent[2], x);
				aExtent[3] = std::max(aExtent[3], y);
			}
		aExtent[0] = std::max(aExtent[0], 0.0f);
		aExtent[1] = std::max(aExtent[1], 0.0f);
		aExtent[2] = std::min(aExtent[2], float(Width));
		aExtent[3] = std::min(aExtent[3], float(Height));
		return any;
	}
}

TEST(LightScreenBounds, HoldTheSphereAndFitItClosely)
{
	struct Case
	{
		const char* what;
		Vector3f eye, target, centre;
		float radius;
	};
	const Case cases[] = {
		{"ahead", {0, 0, 0}, {0, 0, 1}, {0, 0, 1000}, 100.0f},
		{"up and to the right", {0, 0, 0}, {0, 0, 1}, {600, 200, 1000}, 150.0f},
		{"large and near", {0, 0, 0}, {0, 0, 1}, {-100, -50, 400}, 300.0f},
		{"past the right edge", {0, 0, 0}, {0, 0, 1}, {1200, 0, 1000}, 300.0f},
		{"camera looking down on it", {0, 400, -500}, {0, 0, 0}, {-150, 120, 0}, 500.0f},
		{"far away", {0, 400, -500}, {0, 0, 6000}, {800, 0, 6000}, 400.0f},
	};
	for (const Case& c : cases)
	{
		const ScreenView view = MakeView(c.eye, c.target);
		const ScreenBounds bounds = GetSphereScreenBounds(c.centre, c.radius, view);
		float extent[4];
		float maxDepth = 0.0f;
		ASSERT_TRUE(SampleSphere(c.centre, c.radius, view, extent, maxDepth)) << c.what;
		ASSERT_FALSE(bounds.IsEmpty()) << c.what;
		// Pixels whose centres the sphere covers lie within; at most a few more.
		EXPECT_LE(bounds.left, std::floor(extent[0])) << c.what;
		EXPECT_LE(bounds.top, std::floor(extent[1])) << c.what;
		EXPECT_GE(bounds.right, std::ceil(extent[2])) << c.what;
		EXPECT_GE(bounds.bottom, std::ceil(extent[3])) << c.what;
		EXPECT_GE(bounds.left, std::max(0, int(extent[0]) - 4)) << c.what;
		EXPECT_GE(bounds.top, std::max(0, int(extent[1]) - 4)) << c.what;
		EXPECT_LE(bounds.right, std::min(int(Width), int(extent[2]) + 5)) << c.what;
		EXPECT_LE(bounds.bottom, std::min(int(Height), int(extent[3]) + 5)) << c.what;
		// maxDepth must be at least the deepest sampled depth and less than 1e-4 above it.
		EXPECT_GE(bounds.maxDepth, maxDepth) << c.what;
		EXPECT_LT(bounds.maxDepth, maxDepth + 1e-4f) << c.what;
	}
}

TEST(LightScreenBounds, CameraInsideBehindOrBesideTheSphere)
{
	const ScreenView view = MakeView({0, 0, 0}, {0, 0, 1});
	struct Case
	{
		const char* what;
		Vector3f centre;
		float radius;
		bool full; // else empty
	};
	// "through the near plane" reaches from z = 0.5 to z = 99.5 in front of the camera at the
	// origin. "behind the camera" lies wholly between z = -600 and z = -400.
	const Case cases[] = {
		{"camera inside", {0, 0, 50}, 100.0f, true},
		{"through the near plane", {0, 0, 50}, 49.5f, true},
		{"beside the camera, reaching past the near plane", {300, 0, 0}, 400.0f, true},
		{"behind the camera", {0, 0, -500}, 100.0f, false},
		{"off the left edge", {-5000, 0, 1000}, 100.0f, false},
		{"below the target", {0, -3000, 1000}, 100.0f, false},
	};
	for (const Case& c : cases)
	{
		const ScreenBounds bounds = GetSphereScreenBounds(c.centre, c.radius, view);
		if (c.full)
		{
			EXPECT_EQ(bounds.left, 0) << c.what;
			EXPECT_EQ(bounds.top, 0) << c.what;
			EXPECT_EQ(bounds.right, int32_t(Width)) << c.what;
			EXPECT_EQ(bounds.bottom, int32_t(Height)) << c.what;
			EXPECT_GT(bounds.maxDepth, 0.0f) << c.what;
		}
		else
			EXPECT_TRUE(bounds.IsEmpty()) << c.what << ": " << bounds.left << ", " << bounds.top << ", " << bounds.right << ", " << bounds.bottom;
	}
}

TEST(LightScreenBounds, UniteTakesTheOuterEdgesAndSkipsEmptyBounds)
{
	// A default ScreenBounds is empty, and uniting it with another empty one keeps it empty.
	// {10,20,30,40} united with {5,25,15,60} gives left min 5, top min 20, right max 30, bottom
	// max 60, and maxDepth max 0.5.
	ScreenBounds bounds;
	bounds.Unite({});
	EXPECT_TRUE(bounds.IsEmpty());
	bounds.Unite({10, 20, 30, 40, 0.5f});
	bounds.Unite({});
	bounds.Unite({5, 25, 15, 60, 0.25f});
	EXPECT_EQ(bounds.left, 5);
	EXPECT_EQ(bounds.top, 20);
	EXPECT_EQ(bounds.right, 30);
	EXPECT_EQ(bounds.bottom, 60);
	EXPECT_EQ(bounds.maxDepth, 0.5f);
	const ScreenBounds full = ScreenBounds::Full(Width, Height);
	EXPECT_EQ(full.right, int32_t(Width));
	// Full covers the whole target at depth 1.
	EXPECT_EQ(full.maxDepth, 1.0f);
}

// Groups hold the lights whose bounds overlap, also through a light that
// joins two earlier groups; touching edges (right and bottom exclusive) do
// not overlap, and empty bounds join nothing.
TEST(LightScreenBounds, OverlappingLightsAreGroupedTogether)
{
	struct Case
	{
		const char* what;
		std::vector<ScreenBounds> bounds;
		std::vector<uint32_t> members;
		std::vector<ScreenBounds> groupBounds;
	};
	// members is a bit mask of light indices, so 0b1011 means lights 0, 1 and 3. In "joined by a
	// later light", light 3 spans x 5 to 25, overlapping light 0 at x 5 to 10 and light 1 at x 20
	// to 25. In the case after it, light 2 overlaps only light 0; their union, 0..14 by 0..20,
	// then overlaps light 1 at x 12 to 14 and y 15 to 20, so all three lights join one group.
	const Case cases[] = {
		{"apart", {{0, 0, 10, 10, 0.5f}, {20, 0, 30, 10, 0.25f}}, {0b01, 0b10}, {{0, 0, 10, 10, 0.5f}, {20, 0, 30, 10, 0.25f}}},
		{"edges touching", {{0, 0, 10, 10, 0.5f}, {10, 0, 20, 10, 0.5f}, {0, 10, 10, 20, 0.5f}}, {0b001, 0b010, 0b100},
			{{0, 0, 10, 10, 0.5f}, {10, 0, 20, 10, 0.5f}, {0, 10, 10, 20, 0.5f}}},
		{"overlapping", {{0, 0, 10, 10, 0.5f}, {5, 5, 15, 15, 0.75f}}, {0b11}, {{0, 0, 15, 15, 0.75f}}},
		{"joined by a later light", {{0, 0, 10, 10, 0.5f}, {20, 0, 30, 10, 0.5f}, {40, 0, 50, 10, 0.5f}, {5, 0, 25, 5, 0.5f}},
			{0b1011, 0b0100}, {{0, 0, 30, 10, 0.5f}, {40, 0, 50, 10, 0.5f}}},
		{"a union reaching a group the light alone misses", {{0, 0, 10, 20, 0.5f}, {12, 15, 20, 20, 0.5f}, {8, 0, 14, 5, 0.5f}},
			{0b111}, {{0, 0, 20, 20, 0.5f}}},
		{"empty bounds", {{}, {0, 0, 10, 10, 0.5f}, {}}, {0b010}, {{0, 0, 10, 10, 0.5f}}},
		{"none", {}, {}, {}},
	};
	for (const Case& c : cases)
	{
		// Each group is checked against its expected mask, and its bounds against the union of its
		// members, with maxDepth the largest of theirs.
		const std::vector<LightGroup> groups = GroupOverlappingLights(c.bounds.data(), uint32_t(c.bounds.size()));
		ASSERT_EQ(groups.size(), c.members.size()) << c.what;
		for (size_t i = 0; i < groups.size(); ++i)
		{
			EXPECT_EQ(groups[i].members, c.members[i]) << c.what << " group " << i;
			const ScreenBounds& expected = c.groupBounds[i];
			EXPECT_EQ(groups[i].bounds.left, expected.left) << c.what;
			EXPECT_EQ(groups[i].bounds.top, expected.top) << c.what;
			EXPECT_EQ(groups[i].bounds.right, expected.right) << c.what;
			EXPECT_EQ(groups[i].bounds.bottom, expected.bottom) << c.what;
			EXPECT_EQ(groups[i].bounds.maxDepth, expected.maxDepth) << c.what;
		}
	}
}
