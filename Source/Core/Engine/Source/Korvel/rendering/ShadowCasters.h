#pragma once
// What a shadow map needs redrawn: the casters inside the light's volume (a
// cascade's box, a spot light's frustum, a point light's sphere of reach),
// and a signature of what the map was drawn from, so that a map whose light
// and casters did not move keeps its contents.
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace Korvel
{
	class ShadowCasterVolume
	{
	public:
		// The clip volume of aViewProjection (row vectors; x and y from -w
		// to w, depth from 0 to w).
		static ShadowCasterVolume FromViewProjection(const CommonUtilities::Matrix4x4<float>& aViewProjection);
		// Everything within aRadius of aCentre.
		static ShadowCasterVolume FromSphere(const CommonUtilities::Vector3<float>& aCentre, float aRadius);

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

	// A 64-bit FNV-style hash of what a map is drawn from; 0 is never produced, so a
	// signature of 0 means "not drawn yet".
	class ShadowSignature
	{
	public:
		void Add(const void* aData, size_t aSize);
		template <typename T>
		void Add(const T& aValue)
		{
			Add(&aValue, sizeof(aValue));
		}
		uint64_t Get() const { return myHash == 0 ? 1 : myHash; }

	private:
		uint64_t myHash = 14695981039346656037ull;
	};
}
