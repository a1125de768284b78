#pragma once

#include <cmath>

namespace CommonUtilities
{
    template <typename T>
    struct Vector2
    {
        T x{};
        T y{};

        constexpr Vector2() = default;
        constexpr Vector2(T aX, T aY) : x(aX), y(aY) {}

        template <typename U>
        constexpr explicit Vector2(const Vector2<U>& aOther) : x(static_cast<T>(aOther.x)), y(static_cast<T>(aOther.y)) {}

        constexpr T LengthSqr() const { return x * x + y * y; }
        T Length() const { return static_cast<T>(std::sqrt(LengthSqr())); }
        constexpr T Dot(const Vector2& aOther) const { return x * aOther.x + y * aOther.y; }

        constexpr Vector2& operator+=(const Vector2& aOther) { x += aOther.x; y += aOther.y; return *this; }
        constexpr Vector2& operator-=(const Vector2& aOther) { x -= aOther.x; y -= aOther.y; return *this; }
        constexpr Vector2& operator*=(T aScalar) { x *= aScalar; y *= aScalar; return *this; }
        constexpr Vector2& operator/=(T aScalar) { x /= aScalar; y /= aScalar; return *this; }

        constexpr bool operator==(const Vector2&) const = default;
    };

    template <typename T> constexpr Vector2<T> operator+(Vector2<T> aA, const Vector2<T>& aB) { return aA += aB; }
    template <typename T> constexpr Vector2<T> operator-(Vector2<T> aA, const Vector2<T>& aB) { return aA -= aB; }
    template <typename T> constexpr Vector2<T> operator-(const Vector2<T>& aV) { return { -aV.x, -aV.y }; }
    template <typename T> constexpr Vector2<T> operator*(Vector2<T> aV, T aScalar) { return aV *= aScalar; }
    template <typename T> constexpr Vector2<T> operator*(T aScalar, Vector2<T> aV) { return aV *= aScalar; }
    template <typename T> constexpr Vector2<T> operator/(Vector2<T> aV, T aScalar) { return aV /= aScalar; }

    using Vector2f = Vector2<float>;
    using Vector2i = Vector2<int>;
    using Vector2ui = Vector2<unsigned int>;
}
