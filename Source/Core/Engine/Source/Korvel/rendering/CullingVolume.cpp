#include "Korvel/rendering/CullingVolume.h"

#include <algorithm>
#include <cmath>

namespace Korvel
{
	CullingVolume CullingVolume::FromViewProjection(const CommonUtilities::Matrix4x4<float>& aViewProjection)
	{
		// Column c of the matrix gives clip coordinate c of a point; each
		// plane is a combination of columns that is not negative inside.
		auto column = [&aViewProjection](int aColumn) {
			return std::array<float, 4>{aViewProjection(0, aColumn), aViewProjection(1, aColumn), aViewProjection(2, aColumn),
				aViewProjection(3, aColumn)};
		};
		const std::array<float, 4> x = column(0), y = column(1), z = column(2), w = column(3);
		CullingVolume volume;
		for (int i = 0; i < 4; ++i)
		{
			volume.myPlanes[0][i] = w[i] + x[i];
			volume.myPlanes[1][i] = w[i] - x[i];
			volume.myPlanes[2][i] = w[i] + y[i];
			volume.myPlanes[3][i] = w[i] - y[i];
			volume.myPlanes[4][i] = z[i];
			volume.myPlanes[5][i] = w[i] - z[i];
		}
		for (std::array<float, 4>& plane : volume.myPlanes)
		{
			const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
			if (length > 0.0f)
				for (float& value : plane)
					value /= length;
		}
		return volume;
	}

	CullingVolume CullingVolume::FromSphere(const CommonUtilities::Vector3<float>& aCentre, float aRadius)
	{
		CullingVolume volume;
		volume.myCentre = aCentre;
		volume.myRadius = std::max(aRadius, 0.0f);
		return volume;
	}

	bool CullingVolume::Touches(const CommonUtilities::Vector3<float>& aCentre, float aRadius) const
	{
		if (myRadius >= 0.0f)
			return (aCentre - myCentre).LengthSqr() <= (myRadius + aRadius) * (myRadius + aRadius);
		for (const std::array<float, 4>& plane : myPlanes)
			if (plane[0] * aCentre.x + plane[1] * aCentre.y + plane[2] * aCentre.z + plane[3] < -aRadius)
				return false;
		return true;
	}

	float PlaceBoundingSphere(const std::array<float, 4>& aSphere, const CommonUtilities::Matrix4x4<float>& aWorld,
		CommonUtilities::Vector3<float>& aCentre)
	{
		const CommonUtilities::Vector4<float> centre =
			CommonUtilities::Vector4<float>(aSphere[0], aSphere[1], aSphere[2], 1.0f) * aWorld;
		aCentre = {centre.x, centre.y, centre.z};
		float scale = 0.0f;
		for (int row = 0; row < 3; ++row)
			scale = std::max(scale, aWorld(row, 0) * aWorld(row, 0) + aWorld(row, 1) * aWorld(row, 1) + aWorld(row, 2) * aWorld(row, 2));
		return aSphere[3] * std::sqrt(scale);
	}
}
