/*
 * Pins Matrix4x4f's conventions: identity by default, translation in row 3, row vectors multiplied
 * on the left, products applying the left operand first, and the results of the general and fast
 * inverses.
 */
#include "MathTestHelpers.h"

using namespace MathTest;

namespace
{
    // A rotation plus translation with no scale, the only kind of matrix the fast inverse must
    // undo.
    Matrix4x4f RotationAndTranslation()
    {
        Matrix4x4f m = Matrix4x4f::CreateRotationAroundX(0.4f) * Matrix4x4f::CreateRotationAroundY(-1.1f) *
                       Matrix4x4f::CreateRotationAroundZ(2.3f);
        m.SetTranslation({ 5.0f, -7.0f, 11.0f });
        return m;
    }
}

TEST(Matrix, DefaultIsIdentityAndRowsAreAxes)
{
    const Matrix4x4f m;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_EQ(m(row, column), row == column ? 1.0f : 0.0f);
        }
    }
    const Matrix4x4f t = Matrix4x4f::CreateTranslation({ 1.0f, 2.0f, 3.0f });
    // Row 3 holds the translation, as the row-vector convention requires.
    EXPECT_EQ(t[3][0], 1.0f);
    EXPECT_EQ(t[3][2], 3.0f);
    EXPECT_EQ(t.GetTranslation(), Vector3f(1.0f, 2.0f, 3.0f));
}

TEST(Matrix, RowVectorTimesMatrix)
{
    Matrix4x4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // r_j = sum_i v_i * M[i][j]
    const Vector4f r = Vector4f(1.0f, 0.0f, -1.0f, 2.0f) * m;
    // Column 0 traced: 1·1 + 0·5 − 1·9 + 2·13 = 18.
    EXPECT_EQ(r, Vector4f(1 - 9 + 26, 2 - 10 + 28, 3 - 11 + 30, 4 - 12 + 32));

    const Matrix4x4f translate = Matrix4x4f::CreateTranslation({ 1.0f, 2.0f, 3.0f });
    EXPECT_EQ(TransformPoint(Vector3f(1.0f, 1.0f, 1.0f), translate), Vector3f(2.0f, 3.0f, 4.0f));
    // A direction is not moved by the translation row.
    EXPECT_EQ(TransformDirection(Vector3f(1.0f, 1.0f, 1.0f), translate), Vector3f(1.0f, 1.0f, 1.0f));
    // a quarter turn about Z takes +X to +Y
    ExpectNear(TransformPoint(Vector3f(1.0f, 0.0f, 0.0f), Matrix4x4f::CreateRotationAroundZ(Pi<float> / 2)), { 0.0f, 1.0f, 0.0f });
}

TEST(Matrix, ProductAppliesLeftOperandFirst)
{
    const Matrix4x4f scale = Matrix4x4f::CreateScale({ 2.0f, 2.0f, 2.0f });
    const Matrix4x4f translate = Matrix4x4f::CreateTranslation({ 10.0f, 0.0f, 0.0f });
    // Scale first: 1 becomes 2, then 12; translate first: 1 becomes 11, then 22.
    EXPECT_EQ(TransformPoint(Vector3f(1.0f, 0.0f, 0.0f), scale * translate), Vector3f(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(TransformPoint(Vector3f(1.0f, 0.0f, 0.0f), translate * scale), Vector3f(22.0f, 0.0f, 0.0f));

    const Matrix4x4f a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4x4f b(2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1);
    const Matrix4x4f expected(5, 10, 1, 10, 17, 22, 5, 26, 29, 34, 9, 42, 41, 46, 13, 58);
    // Entry (0,0) traced: 1·2 + 2·0 + 3·1 + 4·0 = 5.
    EXPECT_EQ(a * b, expected);
}

TEST(Matrix, GetInverseTable)
{
    struct Case
    {
        const char* name;
        Matrix4x4f input;
        Matrix4x4f expected;
    };
    Matrix4x4f zeroRow;
    zeroRow.SetRow(1, { 0.0f, 0.0f, 0.0f, 0.0f });
    const Matrix4x4f allZero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Both singular inputs are expected to come back as the identity.
    const Case cases[] = {
        { "identity", Matrix4x4f(), Matrix4x4f() },
        { "singular zero row", zeroRow, Matrix4x4f() },
        { "all zero", allZero, Matrix4x4f() },
        { "translation", Matrix4x4f::CreateTranslation({ 1, 2, 3 }), Matrix4x4f::CreateTranslation({ -1, -2, -3 }) },
        { "scale", Matrix4x4f::CreateScale({ 2, 4, 0.5f }), Matrix4x4f::CreateScale({ 0.5f, 0.25f, 2 }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectNear(Matrix4x4f::GetInverse(c.input), c.expected);
    }
}

TEST(Matrix, InversesUndoTheSource)
{
    const Matrix4x4f rigid = RotationAndTranslation();
    ExpectNear(rigid.GetFastInverse() * rigid, Matrix4x4f());
    ExpectNear(rigid * rigid.GetFastInverse(), Matrix4x4f());
    // On a rigid matrix, the general and fast inverses must agree.
    ExpectNear(Matrix4x4f::GetInverse(rigid), rigid.GetFastInverse());

    // a general affine matrix with non-uniform scale and a non-affine last column
    Matrix4x4f general = Matrix4x4f::CreateScale({ 2.0f, 0.5f, 3.0f }) * rigid;
    // A non-zero entry at (0,3) makes the matrix non-affine, which only the general inverse
    // handles; the tolerance is relaxed to 1e-4 for it.
    general(0, 3) = 0.25f;
    ExpectNear(Matrix4x4f::GetInverse(general) * general, Matrix4x4f(), 1e-4f);
}

TEST(Matrix, FastInverseKeepsAffineColumn)
{
    const Matrix4x4f inverse = RotationAndTranslation().GetFastInverse();
    EXPECT_EQ(inverse.GetColumn(3), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    // only rotation + translation is supported: a scale is not undone
    const Matrix4x4f scaled = Matrix4x4f::CreateScale({ 2.0f, 2.0f, 2.0f });
    EXPECT_EQ(scaled.GetFastInverse(), scaled);
}
