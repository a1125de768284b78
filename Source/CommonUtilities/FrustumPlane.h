#pragma once

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <cmath>

namespace Korvel
{
    // A plane as one point on it and its unit normal; the normal points into
    // the kept half-space.
    struct FrustumPlane
    {
        CommonUtilities::Vector3<float> point;
        CommonUtilities::Vector3<float> normal;
    };

    // The plane a*x + b*y + c*z + d = 0. (a, b, c) must not be zero.
    inline FrustumPlane MakeFrustumPlane(float aA, float aB, float aC, float aD)
    {
        const float length = std::sqrt(aA * aA + aB * aB + aC * aC);
        FrustumPlane plane;
        plane.normal = { aA / length, aB / length, aC / length };
        plane.point = plane.normal * (-aD / length);
        return plane;
    }

    // The six planes of a view-projection matrix (row vectors, clip depth 0..w),
    // in the order left, right, bottom, top, near, far.
    inline void MakeFrustumPlanes(const CommonUtilities::Matrix4x4<float>& aViewProjection, FrustumPlane aPlanes[6])
    {
        const CommonUtilities::Vector4<float> c0 = aViewProjection.GetColumn(0);
        const CommonUtilities::Vector4<float> c1 = aViewProjection.GetColumn(1);
        const CommonUtilities::Vector4<float> c2 = aViewProjection.GetColumn(2);
        const CommonUtilities::Vector4<float> c3 = aViewProjection.GetColumn(3);
        const CommonUtilities::Vector4<float> planes[6] = { c3 + c0, c3 - c0, c3 + c1, c3 - c1, c2, c3 - c2 };
        for (int i = 0; i < 6; ++i)
        {
            aPlanes[i] = MakeFrustumPlane(planes[i].x, planes[i].y, planes[i].z, planes[i].w);
        }
    }

    // A sphere (centre xyz, radius w) is outside only when it lies entirely
    // behind one plane; touching (distance == -radius) and straddling count as inside.
    inline bool IsSphereInFrustum(const FrustumPlane aPlanes[6], const CommonUtilities::Vector4<float>& aSphere)
    {
        const CommonUtilities::Vector3<float> centre = aSphere.XYZ();
        for (int i = 0; i < 6; ++i)
        {
            const float distance = (centre - aPlanes[i].point).Dot(aPlanes[i].normal);
            if (distance < -aSphere.w)
            {
                return false;
            }
        }
        return true;
    }
}
