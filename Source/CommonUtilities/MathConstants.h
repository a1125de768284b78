#pragma once

namespace CommonUtilities
{
    // Single-precision pi; every angle in the library is in radians.
    template <typename T>
    inline constexpr T Pi = static_cast<T>(3.1415927f);

    // Squared lengths at or below this count as zero (single-precision machine epsilon).
    inline constexpr float SmallLengthSqr = 1.1920929e-7f;
}
