#pragma once
// The volume a pass draws into (a camera's view, a cascade's box, a spot
// light's frustum, a point light's sphere of reach), for leaving out the
// geometry that cannot reach into it.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>

namespace Korvel
{
	class CullingVolume
	{
	public:
		// The clip volume of aViewProjection (row vectors; x and y from -w
		// to w, depth from 0 to w).
		static CullingVolume FromViewProjection(const CommonUtilities::Matrix4x4<float>& aViewProjection);
		// Everything within aRadius of aCentre.
		static CullingVolume FromSphere(const CommonUtilities::Vector3<float>& aCentre, float aRadius);

		// Whether a sphere reaches into the volume (conservative: a sphere
		// near a corner may pass although it misses).
		bool Touches(const CommonUtilities::Vector3<float>& aCentre, float aRadius) const;

	private:
		std::array<std::array<float, 4>, 6> myPlanes{};
		CommonUtilities::Vector3<float> myCentre;
		float myRadius = -1.0f; // below 0: the planes hold
	};

	// A mesh's bounding sphere (centre x, y, z and radius in the mesh's
	// space) placed by a world matrix: the centre transformed, the radius
	// grown by the matrix's largest axis scale. Returns the radius.
	float PlaceBoundingSphere(const std::array<float, 4>& aSphere, const CommonUtilities::Matrix4x4<float>& aWorld,
		CommonUtilities::Vector3<float>& aCentre);
}
