/*
 * A four-component vector template with member-wise arithmetic. The compound operators do the
 * work; each free binary operator takes its left operand by value, applies the compound form to
 * that copy and returns it, so a + b never changes a. Length goes through std::sqrt and a cast
 * back to T, so it is not constexpr and truncates for integer T: (3, 4, 0, 0) gives 5, but (1, 1,
 * 0, 0) gives 1.
 */
#pragma once

#include <CommonUtilities/Vector3.h>

#include <cmath>

namespace CommonUtilities
{
    template <typename T>
    struct Vector4
    {
        T x{};
        T y{};
        T z{};
        T w{};

        constexpr Vector4() = default;
        constexpr Vector4(T aX, T aY, T aZ, T aW) : x(aX), y(aY), z(aZ), w(aW) {}
        constexpr Vector4(const Vector3<T>& aXYZ, T aW) : x(aXYZ.x), y(aXYZ.y), z(aXYZ.z), w(aW) {}

        /* Explicit, so a change of element type such as Vector4f to Vector4i is never silent; each
           component goes through static_cast, so floats truncate toward zero. */
        template <typename U>
        constexpr explicit Vector4(const Vector4<U>& aOther)
            : x(static_cast<T>(aOther.x)), y(static_cast<T>(aOther.y)), z(static_cast<T>(aOther.z)), w(static_cast<T>(aOther.w)) {}

        constexpr Vector3<T> XYZ() const { return { x, y, z }; }

        constexpr T LengthSqr() const { return x * x + y * y + z * z + w * w; }
        T Length() const { return static_cast<T>(std::sqrt(LengthSqr())); }
        constexpr T Dot(const Vector4& aOther) const { return x * aOther.x + y * aOther.y + z * aOther.z + w * aOther.w; }

        constexpr Vector4& operator+=(const Vector4& aOther) { x += aOther.x; y += aOther.y; z += aOther.z; w += aOther.w; return *this; }
        constexpr Vector4& operator-=(const Vector4& aOther) { x -= aOther.x; y -= aOther.y; z -= aOther.z; w -= aOther.w; return *this; }
        constexpr Vector4& operator*=(T aScalar) { x *= aScalar; y *= aScalar; z *= aScalar; w *= aScalar; return *this; }
        /* For integer T each quotient truncates toward zero: (7, -7, 2, 0) / 2 gives (3, -3, 1,
           0). */
        constexpr Vector4& operator/=(T aScalar) { x /= aScalar; y /= aScalar; z /= aScalar; w /= aScalar; return *this; }

        /* The defaulted equality compares x, y, z and w exactly, with no tolerance, so float
           values that differ only by rounding compare unequal. */
        constexpr bool operator==(const Vector4&) const = default;
    };

    template <typename T> constexpr Vector4<T> operator+(Vector4<T> aA, const Vector4<T>& aB) { return aA += aB; }
    template <typename T> constexpr Vector4<T> operator-(Vector4<T> aA, const Vector4<T>& aB) { return aA -= aB; }
    template <typename T> constexpr Vector4<T> operator-(const Vector4<T>& aV) { return { -aV.x, -aV.y, -aV.z, -aV.w }; }
    template <typename T> constexpr Vector4<T> operator*(Vector4<T> aV, T aScalar) { return aV *= aScalar; }
    template <typename T> constexpr Vector4<T> operator*(T aScalar, Vector4<T> aV) { return aV *= aScalar; }
    template <typename T> constexpr Vector4<T> operator/(Vector4<T> aV, T aScalar) { return aV /= aScalar; }

    using Vector4f = Vector4<float>;
    using Vector4i = Vector4<int>;
    using Vector4ui = Vector4<unsigned int>;
}
