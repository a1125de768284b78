#pragma once
#include <CommonUtilities/Matrix4x4.h>

#include <cstdint>

namespace Korvel
{
    // A view of the world: a left-handed perspective projection built from a
    // horizontal field of view in degrees (depth 0 at the near plane, 1 at the
    // far plane), and the camera's world transform, whose fourth row is the
    // camera position. The view matrix is the transform's rigid inverse.
    // A default camera has identity matrices and every other value zero.
    class Camera
    {
    public:
        Camera() = default;
        Camera(float aFovDegrees, float aNear, float aFar, const uint32_t (&aResolution)[2]);
        Camera(float aFovDegrees, float aNear, float aFar, uint32_t aWidth, uint32_t aHeight);

        // Stores the values and rebuilds the projection and the vertical field
        // of view. A zero width or height, or equal planes, leave the matrix
        // with non-finite entries; callers give real values.
        void SetPerspective(float aFovDegrees, float aNear, float aFar, uint32_t aWidth, uint32_t aHeight);
        // The same with the stored planes and resolution.
        void SetFov(float aFovDegrees);
        void SetTransform(const CommonUtilities::Matrix4x4<float>& aTransform) { myTransform = aTransform; }

        const CommonUtilities::Matrix4x4<float>& GetTransform() const { return myTransform; }
        const CommonUtilities::Matrix4x4<float>& GetProjection() const { return myProjection; }
        CommonUtilities::Vector3<float> GetPosition() const { return myTransform.GetTranslation(); }
        float GetNear() const { return myNear; }
        float GetFar() const { return myFar; }
        float GetHorizontalFov() const { return myHorizontalFov; }
        float GetVerticalFov() const { return myVerticalFov; }
        uint32_t GetWidth() const { return myResolution[0]; }
        uint32_t GetHeight() const { return myResolution[1]; }

    private:
        CommonUtilities::Matrix4x4<float> myProjection;
        CommonUtilities::Matrix4x4<float> myTransform;
        float myNear = 0.0f;
        float myFar = 0.0f;
        float myHorizontalFov = 0.0f;
        float myVerticalFov = 0.0f;
        uint32_t myResolution[2] = { 0, 0 };
    };

    // The left-handed perspective projection the camera and the directional
    // light's cascades share: rows (1/t, 0, 0, 0), (0, 1/u, 0, 0),
    // (0, 0, f/(f-n), 1), (0, 0, -n f/(f-n), 0), with t the tangent of half the
    // horizontal angle and u = t x height / width.
    CommonUtilities::Matrix4x4<float> MakePerspectiveProjection(float aFovDegrees, float aNear, float aFar, float aWidth, float aHeight);
}
