#pragma once
// The shadow directional light's cascades: per cascade a light-aligned
// orthographic projection around the camera's slice of depth, sized by the
// slice's diagonal and moved in whole shadow-map texels so that shadow edges
// do not shimmer as the camera turns or moves; and the Cascade Buffer that
// hands the lighting pass the three shadow matrices and the split distances.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Korvel
{
	// "Cascade Buffer" (b5): light view x light projection x texture matrix
	// for cascades 0 to 2, the two split distances, then per cascade its
	// map: side in texels, layer of the cascade array, left and top texel of
	// its square in the layer.
	struct CascadeBufferData
	{
		CommonUtilities::Matrix4x4<float> myShadowMatrices[3];
		float mySplits[2] = {0.0f, 0.0f};
		// Bit k set (as a float) when cascade k's block minima are current.
		float myMinimaValid = 0.0f;
		float myPad = 0.0f;
		float myMaps[3][4] = {};
	};
	static_assert(sizeof(CascadeBufferData) == 256);

	// A cascade's square in the cascade array, in texels.
	struct CascadeArea
	{
		uint32_t myLayer = 0, myLeft = 0, myTop = 0, mySize = 0;
	};

	// The three cascades in one array texture, so the lighting passes look
	// up only the cascade a point falls in (llvmpipe cannot pick one of
	// several maps at run time): the first in a layer of its own, the other
	// two side by side in the second.
	struct CascadeLayout
	{
		std::array<CascadeArea, 3> myAreas;
		uint32_t mySize = 0;  // of a layer, square
		uint32_t myLayers = 0;
	};
	CascadeLayout PlaceCascades(const std::array<uint32_t, 3>& aResolutions);

	struct CascadeLightMatrices
	{
		CommonUtilities::Matrix4x4<float> myProjection;
		CommonUtilities::Matrix4x4<float> myView;
	};

	// aInverseViewProjection: the inverse of camera view x the cascade's
	// camera projection. aDirection must not be zero; aResolution is the
	// cascade map's width in pixels. Everything from 15000 units towards the
	// light up to the far corner of the slice lies in the depth range.
	// Texels of a cascade's square, right and bottom exclusive.
	struct CascadeTexels
	{
		int32_t myLeft = 0, myTop = 0, myRight = 0, myBottom = 0;

		bool IsEmpty() const { return myRight <= myLeft || myBottom <= myTop; }
		int64_t GetArea() const { return IsEmpty() ? 0 : int64_t(myRight - myLeft) * int64_t(myBottom - myTop); }
		// Both, or the one that is not empty.
		CascadeTexels Union(const CascadeTexels& aOther) const;
		CascadeTexels Intersection(const CascadeTexels& aOther) const;
		bool operator==(const CascadeTexels&) const = default;
	};

	// A caster as a cascade holds it: a key of all it is drawn from and
	// the texels its bounding sphere covers.
	struct CascadeFootprint
	{
		uint64_t myKey = 0;
		CascadeTexels myTexels;
	};

	// The texels of the cascades drawn through aViewProjection (row
	// vectors) into a square of aSize that a sphere covers, a texel more
	// around for rasterisation, clipped to the square.
	CascadeTexels PlaceSphereInCascade(const CommonUtilities::Matrix4x4<float>& aViewProjection, uint32_t aSize,
		const CommonUtilities::Vector3<float>& aCentre, float aRadius);

	// The texels the lighting can read for the points of a slice of the
	// camera (aInverseViewProjection: the inverse of camera view x slice
	// projection): the bounds of its corners grown by the shadow filter's
	// reach and a margin for rounding, clipped to the square. Texels
	// outside are never read, so they need not be drawn.
	CascadeTexels ReachOfSlice(const CommonUtilities::Matrix4x4<float>& aInverseViewProjection,
		const CommonUtilities::Matrix4x4<float>& aViewProjection, uint32_t aSize);

	// aViewProjection narrowed to aTexels: its clip volume is the part of
	// the cascade's box over those texels (for picking their casters).
	CommonUtilities::Matrix4x4<float> NarrowToTexels(const CommonUtilities::Matrix4x4<float>& aViewProjection, uint32_t aSize,
		const CascadeTexels& aTexels);

	// The texels of a square of aSize that the footprints cover within
	// aReach, as rectangles on a grid of aTile texels (a covered tile is
	// whole, clipped to the square): rows of tiles alike are one rectangle.
	// Elsewhere in aReach a cleared map holds no caster.
	std::vector<CascadeTexels> TilesUnderFootprints(const std::vector<CascadeFootprint>& aFootprints, const CascadeTexels& aReach,
		uint32_t aSize, uint32_t aTile);

	// The texels where two sets of footprints differ (those of the casters
	// in one but not the other); both sorted by key.
	CascadeTexels ChangedTexels(const std::vector<CascadeFootprint>& aBefore, const std::vector<CascadeFootprint>& aAfter);

	CascadeLightMatrices FitCascadeLightMatrices(const CommonUtilities::Matrix4x4<float>& aInverseViewProjection,
		const CommonUtilities::Vector3<float>& aDirection, float aResolution);
}
