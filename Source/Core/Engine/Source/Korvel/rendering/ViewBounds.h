#pragma once
// Conservative tests of whether geometry can reach the screen: "no" only when
// every point it can put on screen lies outside one side of the view volume,
// so a frame can leave out work that only such geometry would need.
#include "Korvel/rendering/MeshVertex.h"

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Korvel
{
	// Minimum x, y, z, then maximum x, y, z.
	using BoundsBox = std::array<float, 6>;

	// What bounds a mesh's vertices: their box and, per bone, the box of the
	// vertices the bone moves (a weight above zero). Not bounded when a
	// vertex's w is not one, or (skinned) when it has a negative weight, no
	// positive one or a bone past aBoneCount: such a mesh may be anywhere.
	struct MeshBounds
	{
		bool myBounded = false;
		BoundsBox myBox{};
		std::vector<std::pair<uint32_t, BoundsBox>> myBones;
	};
	MeshBounds MakeMeshBounds(const std::vector<MeshVertex>& aVertices, uint32_t aBoneCount);

	// Whether a point of aBox, taken to clip space by aToClip (row vectors),
	// may be inside the left, right, bottom, top and far sides.
	bool BoxMayBeSeen(const BoundsBox& aBox, const CommonUtilities::Matrix4x4<float>& aToClip);

	// The same for the mesh skinned by aBones (MaxAnimatedBones of them): each
	// skinned vertex is a blend, with weights that are not negative, of the
	// vertex under its bones, so it lies on the same side of a plane as all of
	// the bones' boxes do.
	bool SkinnedMayBeSeen(const MeshBounds& aBounds, const CommonUtilities::Matrix4x4<float>* aBones,
		const CommonUtilities::Matrix4x4<float>& aToClip);

	struct BoundingSphere
	{
		CommonUtilities::Vector3<float> myCentre;
		float myRadius = 0.0f;
		// False: no bound is known, the geometry may be anywhere.
		bool myBounded = false;
	};

	// A world-space sphere that holds the mesh skinned by aBones
	// (MaxAnimatedBones of them) and placed by aWorld, for the tests that only
	// know spheres: a skinned vertex is such a blend of the vertex under its
	// bones that, as a point, it lies in the box holding every bone's box
	// taken to the world. Not bounded where SkinnedMayBeSeen sees a mesh
	// that may be anywhere, or when a matrix takes a box corner to w <= 0.
	BoundingSphere SkinnedBoundingSphere(const MeshBounds& aBounds, const CommonUtilities::Matrix4x4<float>* aBones,
		const CommonUtilities::Matrix4x4<float>& aWorld);
}
