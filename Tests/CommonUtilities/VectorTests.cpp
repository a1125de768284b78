/*
 * Checks the vector types' defaults, normalisation around its small-length cutoff, arithmetic, dot
 * and cross, and the FNV-1a 64-bit hash helpers against published reference values.
 */
#include "MathTestHelpers.h"

using namespace MathTest;

TEST(Vector, DefaultsAreZero)
{
    // Every vector type, including the integer ones, must default to all zeros.
    EXPECT_EQ(Vector2f(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(Vector3f(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector4f(), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector2i(), Vector2i(0, 0));
    EXPECT_EQ(Vector2ui(), Vector2ui(0u, 0u));
}

TEST(Vector, GetNormalizedTable)
{
    struct Case
    {
        Vector3f input;
        Vector3f expected;
    };
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } },
        // length squared 1e-8 is below the threshold: zero, not the input
        { { 1e-4f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } },
        { { 0.0f, 3.0f, 4.0f }, { 0.0f, 0.6f, 0.8f } },
        { { -2.0f, 0.0f, 0.0f }, { -1.0f, 0.0f, 0.0f } },
        // just above the threshold still normalises
        { { 4e-4f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input.x << ", " << c.input.y << ", " << c.input.z);
        ExpectNear(c.input.GetNormalized(), c.expected);
    }
}

TEST(Vector, ArithmeticDotAndCross)
{
    const Vector3f a(1.0f, 2.0f, 3.0f);
    const Vector3f b(4.0f, -5.0f, 6.0f);
    EXPECT_EQ(a + b, Vector3f(5.0f, -3.0f, 9.0f));
    EXPECT_EQ(a - b, Vector3f(-3.0f, 7.0f, -3.0f));
    EXPECT_EQ(a * 2.0f, Vector3f(2.0f, 4.0f, 6.0f));
    // 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(a.Dot(b), 12.0f);
    // left-handed basis: X cross Y is Z
    EXPECT_EQ(Vector3f(1, 0, 0).Cross(Vector3f(0, 1, 0)), Vector3f(0, 0, 1));
    EXPECT_EQ(Vector2i(3, 4) + Vector2i(1, -1), Vector2i(4, 3));
    // sqrt(1 + 4 + 4 + 16) = 5.
    EXPECT_FLOAT_EQ(Vector4f(1, 2, 2, 4).Length(), 5.0f);
}

TEST(Hash, Fnv1a64KnownValues)
{
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
    // The std::string hasher must hash the same bytes whether it is given a string or a
    // string_view.
    EXPECT_EQ(FnvHash<std::string>()(std::string("foobar")), FnvHash<std::string>()(std::string_view("foobar")));
    const std::uint32_t value = 0x61;
    // Hashing an integer equals hashing its raw in-memory bytes.
    EXPECT_EQ(FnvHash<std::uint32_t>()(value), Fnv1a64(&value, sizeof(value)));
}
