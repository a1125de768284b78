#include "Korvel/rendering/Camera.h"

#include <cmath>

namespace Korvel
{
    namespace
    {
        constexpr float DegreesToRadians = 3.1415927f / 180.0f;
        constexpr float RadiansToDegrees = 57.295776f;
    }

    CommonUtilities::Matrix4x4<float> MakePerspectiveProjection(float aFovDegrees, float aNear, float aFar, float aWidth, float aHeight)
    {
        const float t = std::tan(aFovDegrees * DegreesToRadians * 0.5f);
        const float u = std::tan(std::atan(t / (aWidth / aHeight)));
        const float depth = aFar / (aFar - aNear);
        return CommonUtilities::Matrix4x4<float>(
            1.0f / t, 0.0f, 0.0f, 0.0f,
            0.0f, 1.0f / u, 0.0f, 0.0f,
            0.0f, 0.0f, depth, 1.0f,
            0.0f, 0.0f, -aNear * depth, 0.0f);
    }

    Camera::Camera(float aFovDegrees, float aNear, float aFar, const uint32_t (&aResolution)[2])
    {
        SetPerspective(aFovDegrees, aNear, aFar, aResolution[0], aResolution[1]);
    }

    Camera::Camera(float aFovDegrees, float aNear, float aFar, uint32_t aWidth, uint32_t aHeight)
    {
        SetPerspective(aFovDegrees, aNear, aFar, aWidth, aHeight);
    }

    void Camera::SetPerspective(float aFovDegrees, float aNear, float aFar, uint32_t aWidth, uint32_t aHeight)
    {
        myHorizontalFov = aFovDegrees;
        myNear = aNear;
        myFar = aFar;
        myResolution[0] = aWidth;
        myResolution[1] = aHeight;
        const float width = static_cast<float>(aWidth);
        const float height = static_cast<float>(aHeight);
        const float t = std::tan(aFovDegrees * DegreesToRadians * 0.5f);
        myVerticalFov = 2.0f * std::atan(height / width * t) * RadiansToDegrees;
        myProjection = MakePerspectiveProjection(aFovDegrees, aNear, aFar, width, height);
    }

    void Camera::SetFov(float aFovDegrees)
    {
        SetPerspective(aFovDegrees, myNear, myFar, myResolution[0], myResolution[1]);
    }
}
