#pragma once

#include <CommonUtilities/MathConstants.h>
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <cmath>

namespace CommonUtilities
{
    // Rotation quaternion stored w, x, y, z. Nothing normalises implicitly.
    template <typename T>
    struct Quaternion
    {
        T w = static_cast<T>(1);
        T x{};
        T y{};
        T z{};

        constexpr Quaternion() = default;
        constexpr Quaternion(T aW, T aX, T aY, T aZ) : w(aW), x(aX), y(aY), z(aZ) {}

        // Rotates about X first, then Y, then Z: qZ * qY * qX.
        static Quaternion FromEuler(const Vector3<T>& aAngles)
        {
            const T cx = std::cos(aAngles.x * static_cast<T>(0.5));
            const T sx = std::sin(aAngles.x * static_cast<T>(0.5));
            const T cy = std::cos(aAngles.y * static_cast<T>(0.5));
            const T sy = std::sin(aAngles.y * static_cast<T>(0.5));
            const T cz = std::cos(aAngles.z * static_cast<T>(0.5));
            const T sz = std::sin(aAngles.z * static_cast<T>(0.5));
            return { cz * cy * cx + sz * sy * sx, cz * cy * sx - sz * sy * cx, sz * cy * sx + cz * sy * cx,
                     sz * cy * cx - cz * sy * sx };
        }

        // Rotates about Z first, then X, then Y: qY * qX * qZ. Not the order of
        // FromEuler, and ToEuler does not invert it.
        static Quaternion FromEulerXYZ(T aX, T aY, T aZ)
        {
            const T cx = std::cos(aX * static_cast<T>(0.5));
            const T sx = std::sin(aX * static_cast<T>(0.5));
            const T cy = std::cos(aY * static_cast<T>(0.5));
            const T sy = std::sin(aY * static_cast<T>(0.5));
            const T cz = std::cos(aZ * static_cast<T>(0.5));
            const T sz = std::sin(aZ * static_cast<T>(0.5));
            return { sy * sx * sz + cy * cx * cz, sy * cx * sz + cy * sx * cz, sy * cx * cz - cy * sx * sz,
                     cy * cx * sz - sy * sx * cz };
        }

        static Quaternion FromAxisAngle(const Vector3<T>& aUnitAxis, T aAngle)
        {
            const T s = std::sin(aAngle * static_cast<T>(0.5));
            return { std::cos(aAngle * static_cast<T>(0.5)), aUnitAxis.x * s, aUnitAxis.y * s, aUnitAxis.z * s };
        }

        // Angles that FromEuler turns back into this quaternion. Near the poles
        // (|s| >= 0.9999) the X angle is folded into Z.
        Vector3<T> ToEuler() const
        {
            const T s = static_cast<T>(2) * (w * y - x * z);
            if (std::abs(s) >= static_cast<T>(0.9999))
            {
                const T halfPi = Pi<T> / static_cast<T>(2);
                return { static_cast<T>(0), s > static_cast<T>(0) ? halfPi : -halfPi, std::atan2(-x, w) };
            }
            return { std::atan2(static_cast<T>(2) * (z * y + x * w), static_cast<T>(1) - static_cast<T>(2) * (x * x + y * y)),
                     std::asin(s),
                     std::atan2(static_cast<T>(2) * (z * w + x * y), static_cast<T>(1) - static_cast<T>(2) * (z * z + y * y)) };
        }

        // Rotation matrix for row vectors; a non-unit quaternion gives a scaled or sheared matrix.
        constexpr Matrix4x4<T> ToMatrix() const
        {
            Matrix4x4<T> result;
            result(0, 0) = static_cast<T>(1) - static_cast<T>(2) * (y * y + z * z);
            result(0, 1) = static_cast<T>(2) * (x * y + w * z);
            result(0, 2) = static_cast<T>(2) * (x * z - w * y);
            result(1, 0) = static_cast<T>(2) * (x * y - w * z);
            result(1, 1) = static_cast<T>(1) - static_cast<T>(2) * (x * x + z * z);
            result(1, 2) = static_cast<T>(2) * (y * z + w * x);
            result(2, 0) = static_cast<T>(2) * (x * z + w * y);
            result(2, 1) = static_cast<T>(2) * (y * z - w * x);
            result(2, 2) = static_cast<T>(1) - static_cast<T>(2) * (x * x + y * y);
            return result;
        }

        // Conjugate over the squared norm; the zero quaternion inverts to the identity.
        constexpr Quaternion GetInverse() const
        {
            const T norm = w * w + x * x + y * y + z * z;
            if (norm == static_cast<T>(0))
            {
                return {};
            }
            return { w / norm, -x / norm, -y / norm, -z / norm };
        }

        constexpr Quaternion GetConjugate() const { return { w, -x, -y, -z }; }
        constexpr T Dot(const Quaternion& aOther) const { return w * aOther.w + x * aOther.x + y * aOther.y + z * aOther.z; }
        constexpr T LengthSqr() const { return Dot(*this); }
        T Length() const { return std::sqrt(LengthSqr()); }

        Quaternion GetNormalized() const
        {
            const T length = Length();
            if (length == static_cast<T>(0))
            {
                return {};
            }
            return { w / length, x / length, y / length, z / length };
        }

        // The vector rotated by this quaternion, as a row vector times ToMatrix().
        constexpr Vector3<T> RotateVector(const Vector3<T>& aVector) const
        {
            return TransformDirection(aVector, ToMatrix());
        }

        constexpr bool operator==(const Quaternion&) const = default;
    };

    // Hamilton product a (x) b.
    template <typename T>
    constexpr Quaternion<T> operator*(const Quaternion<T>& aA, const Quaternion<T>& aB)
    {
        return { aA.w * aB.w - aA.x * aB.x - aA.y * aB.y - aA.z * aB.z,
                 aA.w * aB.x + aA.x * aB.w + aA.y * aB.z - aA.z * aB.y,
                 aA.w * aB.y - aA.x * aB.z + aA.y * aB.w + aA.z * aB.x,
                 aA.w * aB.z + aA.x * aB.y - aA.y * aB.x + aA.z * aB.w };
    }

    template <typename T>
    constexpr Quaternion<T> operator+(const Quaternion<T>& aA, const Quaternion<T>& aB)
    {
        return { aA.w + aB.w, aA.x + aB.x, aA.y + aB.y, aA.z + aB.z };
    }

    template <typename T>
    constexpr Quaternion<T> operator-(const Quaternion<T>& aQ)
    {
        return { -aQ.w, -aQ.x, -aQ.y, -aQ.z };
    }

    template <typename T>
    constexpr Quaternion<T> operator*(const Quaternion<T>& aQ, T aScalar)
    {
        return { aQ.w * aScalar, aQ.x * aScalar, aQ.y * aScalar, aQ.z * aScalar };
    }

    template <typename T>
    constexpr Quaternion<T> operator*(T aScalar, const Quaternion<T>& aQ)
    {
        return aQ * aScalar;
    }

    using Quaternionf = Quaternion<float>;
}
