/*
 * Shared gtest checks for the math tests: component-wise near comparisons of vectors, quaternions
 * and 4x4 matrices, plus a boolean quaternion comparison that records no failure. Each ExpectNear
 * checks every component, so one call can report several mismatches.
 */
#pragma once

#include <CommonUtilities/Hash.h>
#include <CommonUtilities/Math.h>

#include <gtest/gtest.h>

namespace MathTest
{
    using namespace CommonUtilities;

    /* Default absolute tolerance per component, used unless a caller passes a looser one. */
    inline constexpr float Tolerance = 1e-5f;

    inline void ExpectNear(const Vector3f& aActual, const Vector3f& aExpected, float aTolerance = Tolerance)
    {
        EXPECT_NEAR(aActual.x, aExpected.x, aTolerance);
        EXPECT_NEAR(aActual.y, aExpected.y, aTolerance);
        EXPECT_NEAR(aActual.z, aExpected.z, aTolerance);
    }

    inline void ExpectNear(const Quaternionf& aActual, const Quaternionf& aExpected, float aTolerance = Tolerance)
    {
        EXPECT_NEAR(aActual.w, aExpected.w, aTolerance);
        EXPECT_NEAR(aActual.x, aExpected.x, aTolerance);
        EXPECT_NEAR(aActual.y, aExpected.y, aTolerance);
        EXPECT_NEAR(aActual.z, aExpected.z, aTolerance);
    }

    inline void ExpectNear(const Matrix4x4f& aActual, const Matrix4x4f& aExpected, float aTolerance = Tolerance)
    {
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                /* The suffix names the failing entry among the sixteen. */
                EXPECT_NEAR(aActual(row, column), aExpected(row, column), aTolerance) << "at [" << row << "][" << column << "]";
            }
        }
    }

    /* Compares components directly, so q and -q count as different even though they describe the
       same rotation. */
    inline bool IsNear(const Quaternionf& aA, const Quaternionf& aB, float aTolerance = Tolerance)
    {
        return std::abs(aA.w - aB.w) <= aTolerance && std::abs(aA.x - aB.x) <= aTolerance &&
               std::abs(aA.y - aB.y) <= aTolerance && std::abs(aA.z - aB.z) <= aTolerance;
    }
}
