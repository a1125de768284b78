#pragma once

#include <CommonUtilities/MathConstants.h>

#include <cmath>

namespace CommonUtilities
{
    template <typename T>
    struct Vector3
    {
        T x{};
        T y{};
        T z{};

        constexpr Vector3() = default;
        constexpr Vector3(T aX, T aY, T aZ) : x(aX), y(aY), z(aZ) {}

        template <typename U>
        constexpr explicit Vector3(const Vector3<U>& aOther)
            : x(static_cast<T>(aOther.x)), y(static_cast<T>(aOther.y)), z(static_cast<T>(aOther.z)) {}

        constexpr T LengthSqr() const { return x * x + y * y + z * z; }
        T Length() const { return static_cast<T>(std::sqrt(LengthSqr())); }
        constexpr T Dot(const Vector3& aOther) const { return x * aOther.x + y * aOther.y + z * aOther.z; }
        constexpr Vector3 Cross(const Vector3& aOther) const
        {
            return { y * aOther.z - z * aOther.y, z * aOther.x - x * aOther.z, x * aOther.y - y * aOther.x };
        }

        // A vector too short to give a direction normalises to zero, not to itself.
        Vector3 GetNormalized() const
        {
            const T lengthSqr = LengthSqr();
            if (lengthSqr > static_cast<T>(SmallLengthSqr))
            {
                const T inverse = static_cast<T>(1) / static_cast<T>(std::sqrt(lengthSqr));
                return { x * inverse, y * inverse, z * inverse };
            }
            return {};
        }
        void Normalize() { *this = GetNormalized(); }

        constexpr Vector3& operator+=(const Vector3& aOther) { x += aOther.x; y += aOther.y; z += aOther.z; return *this; }
        constexpr Vector3& operator-=(const Vector3& aOther) { x -= aOther.x; y -= aOther.y; z -= aOther.z; return *this; }
        constexpr Vector3& operator*=(T aScalar) { x *= aScalar; y *= aScalar; z *= aScalar; return *this; }
        constexpr Vector3& operator/=(T aScalar) { x /= aScalar; y /= aScalar; z /= aScalar; return *this; }

        constexpr bool operator==(const Vector3&) const = default;
    };

    template <typename T> constexpr Vector3<T> operator+(Vector3<T> aA, const Vector3<T>& aB) { return aA += aB; }
    template <typename T> constexpr Vector3<T> operator-(Vector3<T> aA, const Vector3<T>& aB) { return aA -= aB; }
    template <typename T> constexpr Vector3<T> operator-(const Vector3<T>& aV) { return { -aV.x, -aV.y, -aV.z }; }
    template <typename T> constexpr Vector3<T> operator*(Vector3<T> aV, T aScalar) { return aV *= aScalar; }
    template <typename T> constexpr Vector3<T> operator*(T aScalar, Vector3<T> aV) { return aV *= aScalar; }
    template <typename T> constexpr Vector3<T> operator/(Vector3<T> aV, T aScalar) { return aV /= aScalar; }

    // Component-wise product (scales).
    template <typename T> constexpr Vector3<T> Multiply(const Vector3<T>& aA, const Vector3<T>& aB)
    {
        return { aA.x * aB.x, aA.y * aB.y, aA.z * aB.z };
    }

    using Vector3f = Vector3<float>;
    using Vector3i = Vector3<int>;
    using Vector3ui = Vector3<unsigned int>;
}
