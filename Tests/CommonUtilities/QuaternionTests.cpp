/*
 * Checks the quaternion type against hand-built single-axis rotations and matrix rotations:
 * storage layout, the Hamilton product, both Euler constructors, conversion to a row-vector
 * matrix, Euler extraction including the pole band, and the inverse. The local Axis helpers give
 * each test a reference independent of FromEuler, so the expected values do not come from the code
 * under test.
 */
#include "MathTestHelpers.h"

using namespace MathTest;

namespace
{
    // Each helper builds the unit quaternion for a turn of aAngle about one axis, with w =
    // cos(aAngle/2) and the axis component sin(aAngle/2).
    Quaternionf AxisX(float aAngle) { return { std::cos(aAngle / 2), std::sin(aAngle / 2), 0, 0 }; }
    Quaternionf AxisY(float aAngle) { return { std::cos(aAngle / 2), 0, std::sin(aAngle / 2), 0 }; }
    Quaternionf AxisZ(float aAngle) { return { std::cos(aAngle / 2), 0, 0, std::sin(aAngle / 2) }; }
}

TEST(Quaternion, LayoutAndIdentity)
{
    // A default-constructed quaternion must be the identity (1, 0, 0, 0).
    const Quaternionf q;
    EXPECT_EQ(q, Quaternionf(1.0f, 0.0f, 0.0f, 0.0f));
    const Quaternionf stored(0.1f, 0.2f, 0.3f, 0.4f);
    // Reading the members through a pointer to w requires w, x, y, z to sit in that order with no
    // padding, which the sizeof check confirms.
    const float* raw = &stored.w;
    EXPECT_EQ(raw[0], 0.1f); // w first
    EXPECT_EQ(raw[3], 0.4f);
    EXPECT_EQ(sizeof(Quaternionf), 4 * sizeof(float));
}

TEST(Quaternion, HamiltonProduct)
{
    const Quaternionf i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    // i, j and k follow the Hamilton rules, so swapping the operands flips the sign.
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, -k);
    EXPECT_EQ(j * k, i);
    EXPECT_EQ(i * i, Quaternionf(-1, 0, 0, 0));
    const Quaternionf a(1, 2, 3, 4), b(5, 6, 7, 8);
    // Worked product: w = 5 - 12 - 21 - 32 = -60, x = 6 + 10 + 24 - 28 = 12, y = 7 - 16 + 15 + 24
    // = 30, z = 8 + 14 - 18 + 20 = 24.
    EXPECT_EQ(a * b, Quaternionf(-60, 12, 30, 24));
}

TEST(Quaternion, EulerOrdersMatchTheirAxisProducts)
{
    const Vector3f anglesTable[] = { { 0.3f, -0.8f, 1.2f }, { 0.5f, 0.0f, 0.5f }, { -2.0f, 1.0f, 0.7f } };
    for (const Vector3f& a : anglesTable)
    {
        SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << ", " << a.z);
        // FromEuler equals Z * Y * X, so X is applied first; FromEulerXYZ equals Y * X * Z, so Z
        // is applied first, then X, then Y.
        ExpectNear(Quaternionf::FromEuler(a), AxisZ(a.z) * AxisY(a.y) * AxisX(a.x));
        ExpectNear(Quaternionf::FromEulerXYZ(a.x, a.y, a.z), AxisY(a.y) * AxisX(a.x) * AxisZ(a.z));
    }
}

TEST(Quaternion, EulerOrdersDifferUnlessZIsZero)
{
    // With y = 0 the orders reduce to Z * X against X * Z, which differ when x and z are both
    // non-zero.
    EXPECT_FALSE(IsNear(Quaternionf::FromEulerXYZ(0.5f, 0.0f, 0.5f), Quaternionf::FromEuler({ 0.5f, 0.0f, 0.5f }), 1e-3f));
    // With z = 0 both orders reduce to Y * X and agree.
    ExpectNear(Quaternionf::FromEulerXYZ(0.5f, 0.7f, 0.0f), Quaternionf::FromEuler({ 0.5f, 0.7f, 0.0f }));
    ExpectNear(Quaternionf::FromEulerXYZ(0.0f, 0.0f, 0.9f), Quaternionf::FromEuler({ 0.0f, 0.0f, 0.9f }));
}

TEST(Quaternion, ToMatrixRotatesRowVectors)
{
    const Matrix4x4f quarterZ = Quaternionf::FromEuler({ 0.0f, 0.0f, Pi<float> / 2 }).ToMatrix();
    ExpectNear(TransformPoint(Vector3f(1, 0, 0), quarterZ), { 0, 1, 0 });
    ExpectNear(quarterZ, Matrix4x4f::CreateRotationAroundZ(Pi<float> / 2));
    ExpectNear(AxisX(0.7f).ToMatrix(), Matrix4x4f::CreateRotationAroundX(0.7f));
    ExpectNear(AxisY(0.7f).ToMatrix(), Matrix4x4f::CreateRotationAroundY(0.7f));

    // FromEuler applies X, then Y, then Z to row vectors
    const Vector3f angles(0.3f, -0.8f, 1.2f);
    // With row vectors, v * Rx * Ry * Rz applies X first.
    ExpectNear(Quaternionf::FromEuler(angles).ToMatrix(),
               Matrix4x4f::CreateRotationAroundX(angles.x) * Matrix4x4f::CreateRotationAroundY(angles.y) *
                   Matrix4x4f::CreateRotationAroundZ(angles.z));
    // and a product of quaternions applies the right operand first
    ExpectNear((AxisZ(0.4f) * AxisX(0.9f)).ToMatrix(), AxisX(0.9f).ToMatrix() * AxisZ(0.4f).ToMatrix());

    // not normalised first: a scaled quaternion scales the matrix
    const Matrix4x4f doubled = Quaternionf(2.0f, 0.0f, 0.0f, 0.0f).ToMatrix();
    // The matrix terms such as 1 - 2(y² + z²) have no w-only part, so (2, 0, 0, 0) still yields
    // the identity.
    EXPECT_EQ(doubled, Matrix4x4f());
    const Matrix4x4f sheared = Quaternionf(0.0f, 2.0f, 0.0f, 0.0f).ToMatrix();
    // With x = 2, element (1, 1) is 1 - 2(x² + z²) = 1 - 8 = -7.
    EXPECT_FLOAT_EQ(sheared(1, 1), -7.0f);
}

TEST(Quaternion, ToEulerInvertsFromEuler)
{
    const Vector3f anglesTable[] = { { 0.3f, -0.8f, 1.2f }, { 0.0f, 0.0f, 0.0f }, { -1.0f, 0.4f, -2.5f }, { 2.0f, 1.2f, 0.1f } };
    for (const Vector3f& a : anglesTable)
    {
        SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << ", " << a.z);
        // Every table entry keeps y inside (-π/2, π/2) and x, z inside (-π, π), so the round trip
        // has one answer within 1e-4.
        ExpectNear(Quaternionf::FromEuler(a).ToEuler(), a, 1e-4f);
    }
}

TEST(Quaternion, ToEulerPoleBand)
{
    const struct
    {
        Vector3f angles;
        float expectedY;
    } cases[] = { { { 0.3f, Pi<float> / 2, 0.2f }, Pi<float> / 2 }, { { 0.3f, -Pi<float> / 2, 0.2f }, -Pi<float> / 2 } };
    for (const auto& c : cases)
    {
        const Quaternionf q = Quaternionf::FromEuler(c.angles);
        // Guards that the built quaternion really lies in the pole band, where |2(wy - xz)| is at
        // least 0.9999.
        ASSERT_GE(std::abs(2 * (q.w * q.y - q.x * q.z)), 0.9999f);
        const Vector3f euler = q.ToEuler();
        // In the band, x is exactly 0 and y is exactly ±π/2, and all of the turn goes into z.
        EXPECT_EQ(euler.x, 0.0f);
        EXPECT_EQ(euler.y, c.expectedY);
        // the single atan2, not twice it
        EXPECT_FLOAT_EQ(euler.z, std::atan2(-q.x, q.w));
    }
}

TEST(Quaternion, GetInverse)
{
    // The zero quaternion inverts to the identity instead of dividing by a zero norm.
    EXPECT_EQ(Quaternionf(0, 0, 0, 0).GetInverse(), Quaternionf());
    const Quaternionf q = Quaternionf::FromEuler({ 0.3f, -0.8f, 1.2f });
    ExpectNear(q * q.GetInverse(), Quaternionf());
    // a non-unit quaternion divides by the squared norm
    EXPECT_EQ(Quaternionf(2, 0, 0, 0).GetInverse(), Quaternionf(0.5f, 0, 0, 0));
    // Conjugate (1, -1, -1, -1) divided by the squared norm 4 gives ±0.25.
    ExpectNear(Quaternionf(1, 1, 1, 1).GetInverse(), Quaternionf(0.25f, -0.25f, -0.25f, -0.25f));
}
