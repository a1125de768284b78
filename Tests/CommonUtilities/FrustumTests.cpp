#include "MathTestHelpers.h"

using namespace MathTest;
using Korvel::FrustumPlane;

TEST(Frustum, MakeFrustumPlaneNormalises)
{
    // 2y - 4 = 0 is the plane y = 2, normal +Y
    const FrustumPlane plane = Korvel::MakeFrustumPlane(0.0f, 2.0f, 0.0f, -4.0f);
    ExpectNear(plane.normal, { 0.0f, 1.0f, 0.0f });
    ExpectNear(plane.point, { 0.0f, 2.0f, 0.0f });
}

TEST(Frustum, SphereTestBoundaries)
{
    // an axis-aligned box of half-size 10 around the origin, normals inwards
    const FrustumPlane planes[6] = {
        Korvel::MakeFrustumPlane(1, 0, 0, 10), Korvel::MakeFrustumPlane(-1, 0, 0, 10), Korvel::MakeFrustumPlane(0, 1, 0, 10),
        Korvel::MakeFrustumPlane(0, -1, 0, 10), Korvel::MakeFrustumPlane(0, 0, 1, 10), Korvel::MakeFrustumPlane(0, 0, -1, 10),
    };
    const struct
    {
        Vector4f sphere;
        bool inside;
    } cases[] = {
        { { 0, 0, 0, 1 }, true },
        { { -12, 0, 0, 2 }, true },           // distance exactly -radius: inside
        { { -12.001f, 0, 0, 2 }, false },     // just beyond
        { { 0, 0, 11, 2 }, true },            // straddles the far plane
        { { 0, 25, 0, 2 }, false },
        { { 0, 0, -13, 2 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sphere.x << ", " << c.sphere.y << ", " << c.sphere.z << " r " << c.sphere.w);
        EXPECT_EQ(Korvel::IsSphereInFrustum(planes, c.sphere), c.inside);
    }
}

TEST(Frustum, PlanesFromViewProjection)
{
    // left-handed perspective, 90 degrees, aspect 1, depth 0..1 over near 1 and far 100
    const float n = 1.0f, f = 100.0f;
    Matrix4x4f projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), 1, 0, 0, -n * f / (f - n), 0);
    FrustumPlane planes[6];
    Korvel::MakeFrustumPlanes(projection, planes);
    const float r = std::sqrt(0.5f);
    ExpectNear(planes[0].normal, { r, 0, r });   // left
    ExpectNear(planes[1].normal, { -r, 0, r });  // right
    ExpectNear(planes[2].normal, { 0, r, r });   // bottom
    ExpectNear(planes[3].normal, { 0, -r, r });  // top
    ExpectNear(planes[4].normal, { 0, 0, 1 });   // near
    ExpectNear(planes[4].point, { 0, 0, n }, 1e-4f);
    ExpectNear(planes[5].normal, { 0, 0, -1 });  // far
    ExpectNear(planes[5].point, { 0, 0, f }, 1e-3f);

    EXPECT_TRUE(Korvel::IsSphereInFrustum(planes, { 0, 0, 50, 1 }));
    EXPECT_FALSE(Korvel::IsSphereInFrustum(planes, { 0, 0, -5, 1 }));   // behind the camera
    EXPECT_FALSE(Korvel::IsSphereInFrustum(planes, { 0, 0, 102, 1 }));  // beyond far
    EXPECT_FALSE(Korvel::IsSphereInFrustum(planes, { 60, 0, 50, 1 }));  // off to the right
    EXPECT_TRUE(Korvel::IsSphereInFrustum(planes, { 50.5f, 0, 50, 1 })); // straddles the right plane
}
