// Camera projections, light matrices and the choice of lights for forward
// items, as tables of worked cases.
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/ForwardLights.h>
#include <Korvel/rendering/Light.h>
#include <Korvel/rendering/ShadowCascades.h>
#include <Korvel/rendering/CullingVolume.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Korvel;

namespace
{
	void ExpectRows(const CommonUtilities::Matrix4x4<float>& aMatrix, const float (&aRows)[4][4], const char* aWhat, float aTolerance = 1e-5f)
	{
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				EXPECT_NEAR(aMatrix(r, c), aRows[r][c], aTolerance) << aWhat << " (" << r << ", " << c << ")";
	}
}

TEST(Camera, ProjectionFromHorizontalFieldOfView)
{
	struct Case
	{
		const char* what;
		float fov, nearPlane, farPlane;
		uint32_t width, height;
		float x, y, z, w, verticalFov;
	};
	const Case cases[] = {
		{"game camera", 90.0f, 1.0f, 50000.0f, 1920, 1080, 1.0f, 1.7777778f, 1.00002f, -1.00002f, 58.7155f},
		{"wider angle", 100.0f, 1.0f, 50000.0f, 1920, 1080, 0.8390996f, 1.4917327f, 1.00002f, -1.00002f, 67.6727f},
		{"square", 60.0f, 10.0f, 1010.0f, 256, 256, 1.7320508f, 1.7320508f, 1.01f, -10.1f, 60.0f},
	};
	for (const Case& c : cases)
	{
		const Camera camera(c.fov, c.nearPlane, c.farPlane, c.width, c.height);
		const float rows[4][4] = {{c.x, 0, 0, 0}, {0, c.y, 0, 0}, {0, 0, c.z, 1}, {0, 0, c.w, 0}};
		ExpectRows(camera.GetProjection(), rows, c.what, 2e-5f);
		EXPECT_NEAR(camera.GetVerticalFov(), c.verticalFov, 1e-3f) << c.what;
		EXPECT_EQ(camera.GetNear(), c.nearPlane) << c.what;
		EXPECT_EQ(camera.GetFar(), c.farPlane) << c.what;
	}

	Camera camera(90.0f, 1.0f, 50000.0f, 1920, 1080);
	camera.SetFov(100.0f);
	EXPECT_NEAR(camera.GetProjection()(0, 0), 0.8390996f, 1e-6f);
	EXPECT_NEAR(camera.GetProjection()(1, 1), 1.4917327f, 1e-6f);
	EXPECT_EQ(camera.GetWidth(), 1920u);
	EXPECT_EQ(camera.GetFar(), 50000.0f);

	const Camera identity;
	EXPECT_EQ(identity.GetProjection()(0, 0), 1.0f);
	EXPECT_EQ(identity.GetFar(), 0.0f);
}

TEST(Lights, ShadowProjectionsAndCascades)
{
	PointLightInstance point;
	point.myData.myRadius = 1000.0f;
	point.Setup();
	const float pointRows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.001001f, 1}, {0, 0, -1.001001f, 0}};
	ExpectRows(point.myData.myProjection, pointRows, "point light of range 1000");
	EXPECT_EQ(point.myData.myCastsShadows, 0);
	EXPECT_EQ(point.myShadowMap, nullptr) << "no shadow texture without shadows";
	EXPECT_TRUE(point.IsEnabled());
	EXPECT_EQ(point.myData.myType, 2);

	SpotLightInstance spot;
	spot.myData.myRadius = 1000.0f;
	spot.myData.myOuterAngle = 30.0f * 3.1415927f / 180.0f;
	spot.Setup();
	EXPECT_NEAR(spot.myData.myProjection(0, 0), 1.0f / std::tan(0.5235988f), 1e-5f) << "a 60-degree projection";

	// A range at or below the near plane still gives a finite projection.
	PointLightInstance close;
	close.myData.myRadius = 1.0f;
	close.Setup();
	EXPECT_TRUE(std::isfinite(close.myData.myProjection(2, 2)));

	const Camera game(90.0f, 1.0f, 50000.0f, 1920, 1080);
	const std::array<float, 2> splits = DirectionalLightInstance::GetCascadeSplits(game);
	EXPECT_NEAR(splits[0], 3499.93f, 0.01f);
	EXPECT_NEAR(splits[1], 7499.85f, 0.01f);

	DirectionalLightInstance unlit;
	unlit.myCastsShadows = false;
	unlit.Setup();
	unlit.UpdateCascades(game, splits);
	EXPECT_EQ(unlit.myCascadeSplits[0], 0.0f) << "no shadows: the splits are not even stored";
	EXPECT_EQ(unlit.myCascadeProjections[1](0, 0), 1.0f);
	EXPECT_EQ(unlit.myData.myCastsShadows, 0);
}

TEST(Lights, ResolutionsRoundUpToPowersOfTwo)
{
	const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {3, 4}, {700, 1024}, {1000, 1024}, {1024, 1024}, {1025, 2048},
		{0x80000001u, 0}};
	for (const auto& [value, expected] : cases)
		EXPECT_EQ(RoundUpToPowerOfTwo(value), expected) << value;
}

TEST(ForwardLights, BoundsOfTransformedCorners)
{
	// A unit box turned a quarter about y and moved: x and z swap extents.
	const std::array<float, 6> box = {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f};
	const CommonUtilities::Matrix4x4<float> turn(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 1);
	const WorldBounds bounds = TransformBounds(box, turn);
	EXPECT_FLOAT_EQ(bounds.myMin.x, 10.0f);
	EXPECT_FLOAT_EQ(bounds.myMax.x, 13.0f);
	EXPECT_FLOAT_EQ(bounds.myMin.y, 20.0f);
	EXPECT_FLOAT_EQ(bounds.myMax.y, 22.0f);
	EXPECT_FLOAT_EQ(bounds.myMin.z, 29.0f);
	EXPECT_FLOAT_EQ(bounds.myMax.z, 30.0f);
}

TEST(ForwardLights, LightsThatTouchAnItemNearestFirst)
{
	struct Light
	{
		LightType type;
		float x, y, z, radius;
	};
	struct Case
	{
		const char* what;
		std::vector<Light> lights;
		std::vector<int32_t> slots; // the first entries; the rest are -1
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Case cases[] = {
		// The box's top (y = 0) is raised to 20: a light 19 above the box is inside.
		{"within the raised top", {{LightType::Point, 0, 19, 0, 1}}, {0}},
		// 21 above: one unit from the raised top with range 1 lies exactly at
		// its range, where it adds nothing, so it is not chosen.
		{"exactly at the range", {{LightType::Point, 0, 21, 0, 1}}, {}},
		{"just inside the range", {{LightType::Point, 0, 21, 0, 1.01f}}, {0}},
		// A directional light has no range (radius 0) and lights every item first.
		{"directional with radius 0", {{LightType::Point, 3, 0, 0, 10}, {LightType::Directional, 0, 0, 0, 0}}, {1, 0}},
		{"negative or not-a-number range", {{LightType::Point, 0, 0, 0, -5}, {LightType::Spot, 0, 0, 0, nan}}, {}},
		{"nearest to the item first",
			{{LightType::Point, 9, 0, 0, 100}, {LightType::Point, 2, 0, 0, 100}, {LightType::Spot, 5, 0, 0, 100}}, {1, 2, 0}},
	};
	const WorldBounds box{{-1.0f, -1.0f, -1.0f}, {1.0f, 0.0f, 1.0f}};
	for (const Case& c : cases)
	{
		std::vector<std::unique_ptr<LightInstance>> owned;
		std::vector<LightInstance*> lights;
		for (const Light& light : c.lights)
		{
			auto instance = std::make_unique<LightInstance>();
			instance->myType = uint8_t(light.type);
			instance->myData.myPosition[0] = light.x;
			instance->myData.myPosition[1] = light.y;
			instance->myData.myPosition[2] = light.z;
			instance->myData.myRadius = light.radius;
			lights.push_back(instance.get());
			owned.push_back(std::move(instance));
		}
		const std::array<int32_t, 8> slots = SelectForwardLights(box, {0.0f, 0.0f, 0.0f}, lights);
		for (size_t i = 0; i < 8; ++i)
			EXPECT_EQ(slots[i], i < c.slots.size() ? c.slots[i] : -1) << c.what << " entry " << i;
	}

	// Twelve touching lights: the eight nearest.
	std::vector<std::unique_ptr<LightInstance>> owned;
	std::vector<LightInstance*> lights;
	for (int i = 0; i < 12; ++i)
	{
		auto instance = std::make_unique<LightInstance>();
		instance->myType = uint8_t(LightType::Point);
		instance->myData.myPosition[0] = float(12 - i);
		instance->myData.myRadius = 50.0f;
		lights.push_back(instance.get());
		owned.push_back(std::move(instance));
	}
	const std::array<int32_t, 8> slots = SelectForwardLights(box, {0.0f, 0.0f, 0.0f}, lights);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(slots[size_t(i)], 11 - i);
}

// A cascade's light projection holds the camera slice's eight corners inside
// the map and inside the depth range, wherever the slice lies along the light
// (also tens of thousands of units from the world's origin) and for light
// straight down; as the camera creeps sideways the light's view moves in
// whole texels, so shadow edges do not shimmer.
TEST(ShadowCascades, FitHoldsTheSliceAndMovesInWholeTexels)
{
	using Vector3f = CommonUtilities::Vector3<float>;
	using Matrix = CommonUtilities::Matrix4x4<float>;
	struct Case
	{
		const char* what;
		Vector3f camera;
		Vector3f direction;
	};
	const Case cases[] = {
		{"slanted light near the origin", {0.0f, 400.0f, -500.0f}, {0.5f, -1.0f, 0.0f}},
		{"far down the light's direction", {0.0f, -40000.0f, 0.0f}, {0.5f, -1.0f, 0.0f}},
		{"far against the light's direction", {0.0f, 40000.0f, 0.0f}, {0.5f, -1.0f, 0.0f}},
		{"straight down", {100.0f, 400.0f, -500.0f}, {0.0f, -1.0f, 0.0f}},
	};
	const float resolution = 2048.0f;
	const Matrix slice = MakePerspectiveProjection(90.0f, 1.0f, 700.0f, 1920.0f, 1080.0f);
	const float corners[8][3] = {{-1, -1, 0}, {-1, -1, 1}, {-1, 1, 0}, {-1, 1, 1}, {1, -1, 0}, {1, -1, 1}, {1, 1, 0}, {1, 1, 1}};
	for (const Case& c : cases)
	{
		auto fit = [&](const Vector3f& aCamera) {
			const Matrix view = Matrix::CreateTranslation(aCamera).GetFastInverse();
			return std::make_pair(Matrix::GetInverse(view * slice), FitCascadeLightMatrices(Matrix::GetInverse(view * slice), c.direction, resolution));
		};
		const auto [inverse, matrices] = fit(c.camera);
		for (const auto& corner : corners)
		{
			CommonUtilities::Vector4<float> world = CommonUtilities::Vector4<float>(corner[0], corner[1], corner[2], 1.0f) * inverse;
			world = world * (1.0f / world.w);
			const CommonUtilities::Vector4<float> clip = world * matrices.myView * matrices.myProjection;
			EXPECT_TRUE(std::abs(clip.x) <= 1.001f && std::abs(clip.y) <= 1.001f) << c.what << ": x " << clip.x << ", y " << clip.y;
			EXPECT_TRUE(clip.z >= 0.0f && clip.z <= 1.0f) << c.what << ": depth " << clip.z;
		}

		// One texel of the map in world units; creep sideways by a tenth of one.
		// (Far from the origin float rounding leaves a few hundredths.)
		const float texel = 2.0f / matrices.myProjection(0, 0) / resolution;
		int moves = 0;
		for (int step = 1; step <= 20; ++step)
		{
			const auto [unused, moved] = fit(c.camera + Vector3f{0.1f * texel * float(step), 0.0f, 0.0f});
			EXPECT_FLOAT_EQ(moved.myProjection(0, 0), matrices.myProjection(0, 0)) << c.what << ": the size does not change";
			for (int axis = 0; axis < 2; ++axis)
			{
				const float texels = (moved.myView(3, axis) - matrices.myView(3, axis)) / texel;
				EXPECT_NEAR(texels, std::round(texels), 0.05f) << c.what << ": axis " << axis << ", step " << step;
				moves += std::abs(texels) > 0.5f;
			}
		}
		EXPECT_GT(moves, 0) << c.what << ": over two texels the view moves";
	}
}

// The volumes that choose a shadow map's casters: a sphere is kept when any
// part of it reaches in, and dropped only when it lies wholly outside one
// plane (or beyond a point light's reach).
TEST(ShadowCasters, VolumesKeepTheSpheresThatReachIn)
{
	using Vector3f = CommonUtilities::Vector3<float>;
	using Matrix = CommonUtilities::Matrix4x4<float>;
	// A box 200 across in x and y, depth 0 to 1000 along z.
	const Matrix box(0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 1);
	// A 90-degree square frustum from 1 to 1000.
	const Matrix frustum = MakePerspectiveProjection(90.0f, 1.0f, 1000.0f, 1.0f, 1.0f);
	const CullingVolume volumes[3] = {CullingVolume::FromViewProjection(box), CullingVolume::FromViewProjection(frustum),
		CullingVolume::FromSphere({0, 0, 0}, 100.0f)};
	struct Case
	{
		int volume;
		Vector3f centre;
		float radius;
		bool kept;
	};
	const Case cases[] = {
		{0, {0, 0, 500}, 1, true},       // inside
		{0, {130, 0, 500}, 20, false},   // beside the box
		{0, {110, 0, 500}, 20, true},    // over its side
		{0, {0, 0, -30}, 20, false},     // before the near plane
		{0, {0, 0, -10}, 20, true},      // across it
		{0, {0, 0, 1030}, 20, false},    // past the far plane
		{1, {0, 0, 500}, 1, true},
		{1, {600, 0, 500}, 50, false},   // outside the 45-degree side
		{1, {520, 0, 500}, 50, true},    // over it
		{1, {0, 0, -100}, 50, false},    // behind the light
		{1, {0, 0, 1200}, 100, false},   // beyond its range
		{2, {150, 0, 0}, 60, true},
		{2, {150, 0, 0}, 40, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(volumes[c.volume].Touches(c.centre, c.radius), c.kept)
			<< "volume " << c.volume << " sphere (" << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << ") radius " << c.radius;

	// A mesh's sphere placed by a matrix that stretches y by 3 and moves it.
	Vector3f centre;
	const float radius = PlaceBoundingSphere({1, 2, 0, 10}, Matrix(1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1), centre);
	EXPECT_FLOAT_EQ(radius, 30.0f);
	EXPECT_FLOAT_EQ(centre.x, 101.0f);
	EXPECT_FLOAT_EQ(centre.y, 6.0f);
}

// The tiles under casters' footprints cover every texel a footprint covers
// within the reach and no tile that none touches; overlapping footprints and
// rows of tiles alike come out as one rectangle, and the square's edge clips.
TEST(ShadowCascades, TilesUnderFootprintsCoverTheCastersWithinTheReach)
{
	struct Case
	{
		const char* what;
		std::vector<CascadeTexels> footprints;
		CascadeTexels reach;
		uint32_t size;
		size_t rectangles;
	};
	const Case cases[] = {
		{"none", {}, {0, 0, 256, 256}, 256, 0},
		{"one inside a tile", {{40, 40, 50, 50}}, {0, 0, 256, 256}, 256, 1},
		{"two overlapping", {{10, 10, 70, 40}, {30, 20, 90, 60}}, {0, 0, 256, 256}, 256, 1},
		{"two whose tiles share a row", {{10, 10, 70, 40}, {60, 50, 130, 120}}, {0, 0, 256, 256}, 256, 3},
		{"two apart on the same rows", {{0, 0, 20, 20}, {200, 0, 230, 20}}, {0, 0, 256, 256}, 256, 2},
		{"cut by the reach", {{0, 0, 256, 256}}, {64, 96, 128, 160}, 256, 1},
		{"outside the reach", {{0, 0, 30, 30}}, {100, 100, 200, 200}, 256, 0},
		{"over the square's edge", {{230, 230, 300, 300}}, {0, 0, 250, 250}, 250, 1},
	};
	for (const Case& c : cases)
	{
		std::vector<CascadeFootprint> footprints;
		for (const CascadeTexels& texels : c.footprints)
			footprints.push_back({footprints.size(), texels});
		const std::vector<CascadeTexels> tiles = TilesUnderFootprints(footprints, c.reach, c.size, 32);
		EXPECT_EQ(tiles.size(), c.rectangles) << c.what;
		std::vector<int> covered(size_t(c.size) * c.size, 0);
		for (const CascadeTexels& tile : tiles)
		{
			EXPECT_TRUE(tile.myLeft >= 0 && tile.myTop >= 0 && tile.myRight <= int32_t(c.size) && tile.myBottom <= int32_t(c.size)) << c.what;
			for (int32_t y = tile.myTop; y < tile.myBottom; ++y)
				for (int32_t x = tile.myLeft; x < tile.myRight; ++x)
					covered[size_t(y) * c.size + size_t(x)] += 1;
		}
		int64_t needed = 0, touched = 0;
		for (int32_t y = 0; y < int32_t(c.size); ++y)
			for (int32_t x = 0; x < int32_t(c.size); ++x)
			{
				bool under = false, near = false;
				for (const CascadeTexels& f : c.footprints)
				{
					const CascadeTexels within = f.Intersection(c.reach);
					under |= x >= within.myLeft && x < within.myRight && y >= within.myTop && y < within.myBottom;
					// The tiles it touches.
					near |= !within.IsEmpty() && x / 32 >= within.myLeft / 32 && x / 32 <= (within.myRight - 1) / 32 && y / 32 >= within.myTop / 32 &&
						y / 32 <= (within.myBottom - 1) / 32;
				}
				const int count = covered[size_t(y) * c.size + size_t(x)];
				EXPECT_LE(count, 1) << c.what << ": texel " << x << ", " << y << " twice";
				needed += under && count == 0;
				touched += !near && count > 0;
			}
		EXPECT_EQ(needed, 0) << c.what << ": texels under a footprint left out";
		EXPECT_EQ(touched, 0) << c.what << ": texels of tiles no footprint touches";
	}
}
