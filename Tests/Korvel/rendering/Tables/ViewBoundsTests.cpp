// The conservative view tests that let a frame leave out work for geometry
// out of view: a box or skinned mesh is "not seen" only when all of it lies
// past one side of the view volume, and a mesh whose vertices cannot be
// bounded is always seen.
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/ViewBounds.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Korvel;
using Matrix = CommonUtilities::Matrix4x4<float>;

namespace
{
	// A camera at the origin looking along +z (90 degrees, near 1, far 10000).
	Matrix ViewProjection()
	{
		const Camera camera(90.0f, 1.0f, 10000.0f, 320, 180);
		return Matrix() * camera.GetProjection();
	}

	MeshVertex Vertex(float aX, float aY, float aZ, std::array<uint32_t, 4> aJoints = {}, std::array<float, 4> aWeights = {1, 0, 0, 0})
	{
		MeshVertex vertex;
		vertex.position = {aX, aY, aZ, 1.0f};
		vertex.jointIds = aJoints;
		vertex.skinWeights = {aWeights[0], aWeights[1], aWeights[2], aWeights[3]};
		return vertex;
	}
}

TEST(ViewBoundsTest, BoxesAreUnseenOnlyWhollyPastOneSide)
{
	struct Case
	{
		const char* name;
		BoundsBox box;
		bool seen;
	};
	const Case cases[] = {
		{"ahead", {-10, -10, 100, 10, 10, 120}, true},
		{"around the camera", {-10, -10, -10, 10, 10, 10}, true},
		{"across the left side", {-300, -10, 100, -90, 10, 120}, true},
		{"wholly left", {-500, -10, 100, -400, 10, 120}, false},
		{"wholly right", {400, -10, 100, 500, 10, 120}, false},
		{"wholly above", {-10, 200, 100, 10, 300, 120}, false},
		{"wholly below", {-10, -300, 100, 10, -200, 120}, false},
		{"behind the camera", {-10, -10, -120, 10, 10, -100}, false},
		{"past the far plane", {-10, -10, 20000, 10, 10, 20100}, false},
		// Out past the left and the top sides, but not wholly past either.
		{"by a corner, outside both sides in part", {-300, -10, 100, -90, 300, 120}, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(BoxMayBeSeen(c.box, ViewProjection()), c.seen) << c.name;
	// Placed by a world matrix: the left box moved in front.
	EXPECT_TRUE(BoxMayBeSeen(cases[3].box, Matrix::CreateTranslation({450.0f, 0.0f, 0.0f}) * ViewProjection()));
}

TEST(ViewBoundsTest, MeshBoundsHoldTheVerticesOfEachBone)
{
	const std::vector<MeshVertex> vertices = {
		Vertex(0, 0, 0, {0, 2, 0, 0}, {0.5f, 0.5f, 0, 0}),
		Vertex(4, 1, -2, {2, 0, 0, 0}, {1, 0, 0, 0}),
		Vertex(-1, 3, 5, {5, 2, 0, 0}, {0.25f, 0.75f, 0, 0}),
	};
	const MeshBounds bounds = MakeMeshBounds(vertices, 8);
	ASSERT_TRUE(bounds.myBounded);
	EXPECT_EQ(bounds.myBox, (BoundsBox{-1, 0, -2, 4, 3, 5}));
	const std::vector<std::pair<uint32_t, BoundsBox>> bones = {
		{0, {0, 0, 0, 0, 0, 0}}, {2, {-1, 0, -2, 4, 3, 5}}, {5, {-1, 3, 5, -1, 3, 5}}};
	EXPECT_EQ(bounds.myBones, bones) << "a bone whose weight is zero does not move the vertex";

	struct Case
	{
		const char* name;
		MeshVertex vertex;
		bool bounded;
		bool skinBounded;
	};
	MeshVertex unplaced = Vertex(0, 0, 0);
	unplaced.position.w = 0.0f;
	const Case cases[] = {
		{"a negative weight", Vertex(0, 0, 0, {0, 1, 0, 0}, {1.5f, -0.5f, 0, 0}), true, false},
		{"no weight", Vertex(0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}), true, false},
		{"a bone past the palette", Vertex(0, 0, 0, {9, 0, 0, 0}), true, false},
		{"w other than one", unplaced, false, false},
	};
	for (const Case& c : cases)
	{
		std::vector<MeshVertex> with = vertices;
		with.push_back(c.vertex);
		const MeshBounds broken = MakeMeshBounds(with, 8);
		EXPECT_EQ(broken.myBounded, c.bounded) << c.name;
		EXPECT_EQ(!broken.myBones.empty(), c.skinBounded) << c.name;
	}
}

TEST(ViewBoundsTest, SkinnedMeshIsUnseenOnlyWhenEveryBonePlacesItPastOneSide)
{
	// Two vertices, one on each bone, and one blended between them.
	const std::vector<MeshVertex> vertices = {
		Vertex(0, 0, 0, {0, 0, 0, 0}), Vertex(0, 0, 0, {1, 0, 0, 0}), Vertex(0, 0, 0, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0})};
	const MeshBounds bounds = MakeMeshBounds(vertices, 2);
	const Matrix ahead = Matrix::CreateTranslation({0.0f, 0.0f, 100.0f});
	const Matrix left = Matrix::CreateTranslation({-500.0f, 0.0f, 100.0f});
	const Matrix right = Matrix::CreateTranslation({500.0f, 0.0f, 100.0f});
	struct Case
	{
		const char* name;
		Matrix bones[2];
		bool seen;
	};
	const Case cases[] = {
		{"both ahead", {ahead, ahead}, true},
		{"both left", {left, left}, false},
		{"one ahead", {left, ahead}, true},
		// The blended vertex lies between them, in view.
		{"one left, one right", {left, right}, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(SkinnedMayBeSeen(bounds, c.bones, ViewProjection()), c.seen) << c.name;

	std::vector<MeshVertex> unbounded = vertices;
	unbounded.push_back(Vertex(0, 0, 0, {0, 1, 0, 0}, {2.0f, -1.0f, 0, 0}));
	const Matrix out[2] = {left, left};
	EXPECT_TRUE(SkinnedMayBeSeen(MakeMeshBounds(unbounded, 2), out, ViewProjection())) << "a mesh that cannot be bounded is seen";
}

// The sphere of a posed skinned mesh holds every vertex where the vertex
// shader puts it (the weighted bones, then the world matrix), however far
// the bones carry it from the bind pose, and stays about as small as the
// posed mesh.
TEST(ViewBoundsTest, SkinnedSphereHoldsThePosedMesh)
{
	const std::vector<MeshVertex> vertices = {
		Vertex(-10, 0, 0, {0, 0, 0, 0}), Vertex(10, 20, 5, {0, 0, 0, 0}), Vertex(0, 30, -5, {1, 0, 0, 0}),
		Vertex(5, 10, 0, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}), Vertex(-5, 15, 2, {0, 1, 0, 0}, {0.3f, 0.1f, 0, 0})};
	const MeshBounds bounds = MakeMeshBounds(vertices, 2);
	const Matrix turned(0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1);
	struct Case
	{
		const char* name;
		Matrix bones[2];
		Matrix world;
	};
	const Case cases[] = {
		{"bind pose", {Matrix(), Matrix()}, Matrix()},
		{"bones carry it 5000 off", {Matrix::CreateTranslation({5000, 0, 0}), Matrix::CreateTranslation({5000, 40, 0})}, Matrix()},
		{"item far, bones bring it back", {Matrix::CreateTranslation({-5000, 0, 0}), Matrix::CreateTranslation({-5000, 0, 0})},
			Matrix::CreateTranslation({5000, 50, 0})},
		{"bones apart, turned and scaled", {turned, Matrix::CreateTranslation({0, 0, 300})}, turned * Matrix::CreateTranslation({7, 8, 9})},
	};
	for (const Case& c : cases)
	{
		const BoundingSphere sphere = SkinnedBoundingSphere(bounds, c.bones, c.world);
		ASSERT_TRUE(sphere.myBounded) << c.name;
		float farthest = 0.0f;
		for (const MeshVertex& vertex : vertices)
		{
			const float weights[4] = {vertex.skinWeights.x, vertex.skinWeights.y, vertex.skinWeights.z, vertex.skinWeights.w};
			CommonUtilities::Vector4<float> skinned{};
			for (size_t i = 0; i < 4; ++i)
				skinned += vertex.position * c.bones[vertex.jointIds[i]] * weights[i];
			const CommonUtilities::Vector4<float> placed = skinned * c.world;
			const CommonUtilities::Vector3<float> point{placed.x / placed.w, placed.y / placed.w, placed.z / placed.w};
			const float distance = (point - sphere.myCentre).Length();
			EXPECT_LE(distance, sphere.myRadius * 1.0001f) << c.name;
			farthest = std::max(farthest, distance);
		}
		EXPECT_LT(sphere.myRadius, farthest * 4.0f + 1.0f) << c.name << ": no larger than the posed mesh calls for";
	}

	std::vector<MeshVertex> unweighted = vertices;
	unweighted.push_back(Vertex(0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}));
	const Matrix bind[2] = {Matrix(), Matrix()};
	EXPECT_FALSE(SkinnedBoundingSphere(MakeMeshBounds(unweighted, 2), bind, Matrix()).myBounded) << "a mesh that cannot be bounded";
	Matrix flipping;
	flipping(3, 3) = -1.0f;
	const Matrix flipped[2] = {flipping, Matrix()};
	EXPECT_FALSE(SkinnedBoundingSphere(bounds, flipped, Matrix()).myBounded) << "a bone that takes a point to w below zero";
}
