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
		float myPad[2] = {0.0f, 0.0f};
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
	// two side by side in the second. A layer is cleared whole (llvmpipe
	// does that fast) when all its cascades are drawn again.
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
	CascadeLightMatrices FitCascadeLightMatrices(const CommonUtilities::Matrix4x4<float>& aInverseViewProjection,
		const CommonUtilities::Vector3<float>& aDirection, float aResolution);
}
