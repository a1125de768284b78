#pragma once
#include <CommonUtilities/Matrix4x4.h>

#include <cstdint>

namespace Korvel
{
    // A view of the world: projection and world transform (its fourth row is
    // the camera position), planes, fields of view in degrees, resolution.
    // A default camera has identity matrices and every other value zero.
    struct Camera
    {
        CommonUtilities::Matrix4x4<float> projection;
        CommonUtilities::Matrix4x4<float> transform;
        float nearPlane = 0.0f;
        float farPlane = 0.0f;
        float horizontalFov = 0.0f;
        float verticalFov = 0.0f;
        uint32_t resolution[2] = { 0, 0 };

        const CommonUtilities::Matrix4x4<float>& GetTransform() const { return transform; }
        CommonUtilities::Matrix4x4<float>& GetTransform() { return transform; }
        const CommonUtilities::Matrix4x4<float>& GetProjection() const { return projection; }
        void SetTransform(const CommonUtilities::Matrix4x4<float>& aTransform) { transform = aTransform; }
    };
}
