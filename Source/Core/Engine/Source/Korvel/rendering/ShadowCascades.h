#pragma once
// The shadow directional light's cascades: per cascade a light-aligned
// orthographic projection around the camera's slice of depth, sized by the
// slice's diagonal and moved in whole shadow-map texels so that shadow edges
// do not shimmer as the camera turns or moves; and the Cascade Buffer that
// hands the lighting pass the three shadow matrices and the split distances.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

namespace Korvel
{
	// "Cascade Buffer" (b5): light view x light projection x texture matrix
	// for cascades 0 to 2, then the two split distances.
	struct CascadeBufferData
	{
		CommonUtilities::Matrix4x4<float> myShadowMatrices[3];
		float mySplits[2] = {0.0f, 0.0f};
		float myPad[2] = {0.0f, 0.0f};
	};
	static_assert(sizeof(CascadeBufferData) == 208);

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
