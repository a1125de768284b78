/*
 * Checks the free transform helpers: splitting a matrix into translation, rotation and scale,
 * rebuilding a quaternion from basis axes, slerp, and blending two transforms. Because q and -q
 * describe the same rotation, each quaternion comparison first flips the result onto the expected
 * value's side by the sign of their dot product. Scale fallbacks are tested through zero-length
 * axes.
 */
#include "MathTestHelpers.h"

using namespace MathTest;

TEST(TransformMath, DecomposeRebuildsScaleRotationTranslation)
{
    const Quaternionf rotation = Quaternionf::FromEuler({ 0.3f, -0.8f, 1.2f });
    const Vector3f scale(2.0f, 0.5f, 3.0f);
    const Vector3f translation(4.0f, 5.0f, -6.0f);
    // With row vectors this order applies scale first, then rotation, then translation, which is
    // the order DecomposeMatrix undoes.
    const Matrix4x4f m = Matrix4x4f::CreateScale(scale) * rotation.ToMatrix() * Matrix4x4f::CreateTranslation(translation);

    Vector3f outTranslation, outScale;
    Quaternionf outRotation;
    DecomposeMatrix(m, outTranslation, outRotation, outScale);
    ExpectNear(outTranslation, translation);
    ExpectNear(outScale, scale, 1e-5f);
    // DecomposeMatrix may return either sign, so it is aligned to the reference before the
    // comparison.
    if (outRotation.Dot(rotation) < 0)
    {
        outRotation = -outRotation;
    }
    ExpectNear(outRotation, rotation);
}

TEST(TransformMath, QuaternionFromAxesCoversEveryCandidate)
{
    // rotations whose largest candidate is the trace, X, Y and Z respectively
    const Quaternionf cases[] = {
        Quaternionf::FromEuler({ 0.2f, 0.1f, 0.3f }),
        Quaternionf::FromEuler({ 3.0f, 0.0f, 0.0f }),
        Quaternionf::FromEuler({ 0.0f, 3.0f, 0.0f }),
        Quaternionf::FromEuler({ 0.0f, 0.0f, 3.0f }),
        Quaternionf::FromEuler({ 2.5f, -0.3f, 2.9f }),
    };
    for (const Quaternionf& q : cases)
    {
        const Matrix4x4f m = q.ToMatrix();
        Quaternionf result = QuaternionFromAxes(m.GetRight(), m.GetUp(), m.GetForward());
        if (result.Dot(q) < 0)
        {
            result = -result;
        }
        ExpectNear(result, q);
        // The rebuilt quaternion must come out unit length whichever candidate was chosen.
        EXPECT_NEAR(result.Length(), 1.0f, 1e-6f);
    }
}

TEST(TransformMath, DecomposeZeroAxisGivesZeroScale)
{
    // The right axis has length zero, so any step that divides by the axis length meets a zero.
    Matrix4x4f m = Matrix4x4f::CreateScale({ 0.0f, 2.0f, 1.0f });
    Vector3f t, s;
    Quaternionf r;
    DecomposeMatrix(m, t, r, s);
    // The zero scale is reported exactly, and the rotation stays finite and unit length.
    EXPECT_EQ(s, Vector3f(0.0f, 2.0f, 1.0f));
    EXPECT_FALSE(std::isnan(r.w) || std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z));
    EXPECT_NEAR(r.Length(), 1.0f, 1e-6f);
}

TEST(TransformMath, SlerpPathsAndEnds)
{
    const Quaternionf a = Quaternionf::FromEuler({ 0.0f, 0.0f, 0.0f });
    const Quaternionf b = Quaternionf::FromEuler({ 0.0f, 1.0f, 0.0f });
    ExpectNear(Slerp(a, b, 0.0f), a);
    ExpectNear(Slerp(a, b, 1.0f), b);
    // shorter arc: -b is the same rotation
    ExpectNear(Slerp(a, -b, 1.0f), b);

    // dot 0.3: normalised linear blend
    const Quaternionf c(0.3f, std::sqrt(1 - 0.09f), 0.0f, 0.0f);
    const Quaternionf linear = (a * 0.5f + c * 0.5f).GetNormalized();
    // At dot 0.3, Slerp matches a normalised linear blend.
    ExpectNear(Slerp(a, c, 0.5f), linear);

    // dot 0.0004: spherical blend
    const float d = 0.0004f;
    const Quaternionf e(d, std::sqrt(1 - d * d), 0.0f, 0.0f);
    const float theta = std::acos(d);
    // Spherical weights at t = 0.75: sin(0.25θ)/sin θ for a and sin(0.75θ)/sin θ for e, with θ =
    // acos 0.0004 ≈ 1.5704.
    const Quaternionf spherical =
        ((a * std::sin(0.25f * theta) + e * std::sin(0.75f * theta)) * (1.0f / std::sin(theta))).GetNormalized();
    ExpectNear(Slerp(a, e, 0.75f), spherical);
}

TEST(TransformMath, BlendTransformsScaleFallback)
{
    const Matrix4x4f a = Matrix4x4f::CreateScale({ 1.0f, 1.0f, 1.0f });
    const Matrix4x4f zeroScale = Matrix4x4f::CreateScale({ 0.0f, 3.0f, 1.0f }) * Matrix4x4f::CreateTranslation({ 10, 0, 0 });
    const Matrix4x4f blended = BlendTransforms(zeroScale, zeroScale, 0.5f);
    // A right-axis scale of zero on both inputs comes out as 1, while the up scale of 3 is kept.
    EXPECT_NEAR(blended.GetRight().Length(), 1.0f, 1e-6f); // 0 becomes 1
    EXPECT_NEAR(blended.GetUp().Length(), 3.0f, 1e-5f);
    const Matrix4x4f half = BlendTransforms(a, zeroScale, 0.5f);
    // Translation blends linearly: halfway from 0 to 10 gives 5.
    ExpectNear(half.GetTranslation(), { 5.0f, 0.0f, 0.0f });
    EXPECT_NEAR(half.GetUp().Length(), 2.0f, 1e-5f);
    // Blending scale 1 with 0 gives the plain average 0.5, so a zero on only one side is not
    // replaced.
    EXPECT_NEAR(half.GetRight().Length(), 0.5f, 1e-5f);
}
