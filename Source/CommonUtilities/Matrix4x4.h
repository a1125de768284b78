#pragma once

#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <cmath>

namespace CommonUtilities
{
    // Row-major 4x4 matrix for row vectors (v' = v * M). Rows 0-2 are the
    // transformed X, Y and Z axes, row 3 the translation.
    template <typename T>
    class Matrix4x4
    {
    public:
        constexpr Matrix4x4()
            : myData{ { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } }
        {
        }

        constexpr Matrix4x4(T a00, T a01, T a02, T a03, T a10, T a11, T a12, T a13,
                            T a20, T a21, T a22, T a23, T a30, T a31, T a32, T a33)
            : myData{ { a00, a01, a02, a03 }, { a10, a11, a12, a13 }, { a20, a21, a22, a23 }, { a30, a31, a32, a33 } }
        {
        }

        // Zero-based element access: m(row, column) and m[row][column].
        constexpr T& operator()(int aRow, int aColumn) { return myData[aRow][aColumn]; }
        constexpr const T& operator()(int aRow, int aColumn) const { return myData[aRow][aColumn]; }
        constexpr T* operator[](int aRow) { return myData[aRow]; }
        constexpr const T* operator[](int aRow) const { return myData[aRow]; }

        constexpr Vector4<T> GetRow(int aRow) const
        {
            return { myData[aRow][0], myData[aRow][1], myData[aRow][2], myData[aRow][3] };
        }
        constexpr void SetRow(int aRow, const Vector4<T>& aValue)
        {
            myData[aRow][0] = aValue.x;
            myData[aRow][1] = aValue.y;
            myData[aRow][2] = aValue.z;
            myData[aRow][3] = aValue.w;
        }
        constexpr Vector4<T> GetColumn(int aColumn) const
        {
            return { myData[0][aColumn], myData[1][aColumn], myData[2][aColumn], myData[3][aColumn] };
        }

        constexpr Vector3<T> GetTranslation() const { return { myData[3][0], myData[3][1], myData[3][2] }; }
        constexpr void SetTranslation(const Vector3<T>& aValue)
        {
            myData[3][0] = aValue.x;
            myData[3][1] = aValue.y;
            myData[3][2] = aValue.z;
        }
        constexpr Vector3<T> GetRight() const { return { myData[0][0], myData[0][1], myData[0][2] }; }
        constexpr Vector3<T> GetUp() const { return { myData[1][0], myData[1][1], myData[1][2] }; }
        constexpr Vector3<T> GetForward() const { return { myData[2][0], myData[2][1], myData[2][2] }; }

        static constexpr Matrix4x4 CreateTranslation(const Vector3<T>& aTranslation)
        {
            Matrix4x4 result;
            result.SetTranslation(aTranslation);
            return result;
        }

        static constexpr Matrix4x4 CreateScale(const Vector3<T>& aScale)
        {
            Matrix4x4 result;
            result.myData[0][0] = aScale.x;
            result.myData[1][1] = aScale.y;
            result.myData[2][2] = aScale.z;
            return result;
        }

        // Left-handed rotations for row vectors: a positive angle about Z takes +X to +Y.
        static Matrix4x4 CreateRotationAroundX(T aAngle)
        {
            const T c = std::cos(aAngle);
            const T s = std::sin(aAngle);
            Matrix4x4 result;
            result.myData[1][1] = c;
            result.myData[1][2] = s;
            result.myData[2][1] = -s;
            result.myData[2][2] = c;
            return result;
        }
        static Matrix4x4 CreateRotationAroundY(T aAngle)
        {
            const T c = std::cos(aAngle);
            const T s = std::sin(aAngle);
            Matrix4x4 result;
            result.myData[0][0] = c;
            result.myData[0][2] = -s;
            result.myData[2][0] = s;
            result.myData[2][2] = c;
            return result;
        }
        static Matrix4x4 CreateRotationAroundZ(T aAngle)
        {
            const T c = std::cos(aAngle);
            const T s = std::sin(aAngle);
            Matrix4x4 result;
            result.myData[0][0] = c;
            result.myData[0][1] = s;
            result.myData[1][0] = -s;
            result.myData[1][1] = c;
            return result;
        }

        static constexpr Matrix4x4 Transpose(const Matrix4x4& aMatrix)
        {
            Matrix4x4 result;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    result.myData[row][column] = aMatrix.myData[column][row];
                }
            }
            return result;
        }

        // Inverse of a rotation (orthonormal 3x3) plus translation. The source is
        // not checked: anything else gives a meaningless result.
        constexpr Matrix4x4 GetFastInverse() const
        {
            Matrix4x4 result;
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    result.myData[row][column] = myData[column][row];
                }
            }
            const Vector3<T> translation = GetTranslation();
            result.myData[3][0] = -translation.Dot(GetRight());
            result.myData[3][1] = -translation.Dot(GetUp());
            result.myData[3][2] = -translation.Dot(GetForward());
            return result;
        }

        // General inverse through the adjugate. A singular matrix (determinant
        // exactly zero) gives the identity.
        static constexpr Matrix4x4 GetInverse(const Matrix4x4& aMatrix)
        {
            Matrix4x4 adjugate;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    // Transposed cofactor: element (row, column) is cofactor (column, row).
                    const T minor = aMatrix.Minor(column, row);
                    adjugate.myData[row][column] = ((row + column) % 2 == 0) ? minor : -minor;
                }
            }
            const T determinant = aMatrix.myData[0][0] * adjugate.myData[0][0] + aMatrix.myData[0][1] * adjugate.myData[1][0] +
                                  aMatrix.myData[0][2] * adjugate.myData[2][0] + aMatrix.myData[0][3] * adjugate.myData[3][0];
            if (determinant == static_cast<T>(0))
            {
                return Matrix4x4();
            }
            const T inverseDeterminant = static_cast<T>(1) / determinant;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    adjugate.myData[row][column] *= inverseDeterminant;
                }
            }
            return adjugate;
        }

        // Row-by-column product; A * B applies A first, then B. Each result row is
        // a sum of B's rows scaled by one row of A, in order.
        friend constexpr Matrix4x4 operator*(const Matrix4x4& aA, const Matrix4x4& aB)
        {
            Matrix4x4 result;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    result.myData[row][column] = aA.myData[row][0] * aB.myData[0][column] + aA.myData[row][1] * aB.myData[1][column] +
                                                 aA.myData[row][2] * aB.myData[2][column] + aA.myData[row][3] * aB.myData[3][column];
                }
            }
            return result;
        }

        constexpr Matrix4x4& operator*=(const Matrix4x4& aOther) { return *this = *this * aOther; }

        friend constexpr Matrix4x4 operator+(const Matrix4x4& aA, const Matrix4x4& aB)
        {
            Matrix4x4 result;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    result.myData[row][column] = aA.myData[row][column] + aB.myData[row][column];
                }
            }
            return result;
        }

        friend constexpr bool operator==(const Matrix4x4& aA, const Matrix4x4& aB)
        {
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    if (aA.myData[row][column] != aB.myData[row][column])
                    {
                        return false;
                    }
                }
            }
            return true;
        }

        constexpr const T* Data() const { return &myData[0][0]; }
        constexpr T* Data() { return &myData[0][0]; }

    private:
        // Determinant of the 3x3 left after removing one row and one column.
        constexpr T Minor(int aSkipRow, int aSkipColumn) const
        {
            T m[3][3]{};
            int r = 0;
            for (int row = 0; row < 4; ++row)
            {
                if (row == aSkipRow)
                {
                    continue;
                }
                int c = 0;
                for (int column = 0; column < 4; ++column)
                {
                    if (column == aSkipColumn)
                    {
                        continue;
                    }
                    m[r][c++] = myData[row][column];
                }
                ++r;
            }
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        }

        T myData[4][4];
    };

    // Row vector times matrix: r_j = v.x*M[0][j] + v.y*M[1][j] + v.z*M[2][j] + v.w*M[3][j].
    template <typename T>
    constexpr Vector4<T> operator*(const Vector4<T>& aVector, const Matrix4x4<T>& aMatrix)
    {
        Vector4<T> result;
        T* out[4] = { &result.x, &result.y, &result.z, &result.w };
        for (int column = 0; column < 4; ++column)
        {
            *out[column] = aVector.x * aMatrix(0, column) + aVector.y * aMatrix(1, column) + aVector.z * aMatrix(2, column) +
                           aVector.w * aMatrix(3, column);
        }
        return result;
    }

    // Transforms a point (w = 1); no division by w.
    template <typename T>
    constexpr Vector3<T> TransformPoint(const Vector3<T>& aPoint, const Matrix4x4<T>& aMatrix)
    {
        return (Vector4<T>(aPoint, static_cast<T>(1)) * aMatrix).XYZ();
    }

    // Transforms a direction (w = 0): rotation and scale only.
    template <typename T>
    constexpr Vector3<T> TransformDirection(const Vector3<T>& aDirection, const Matrix4x4<T>& aMatrix)
    {
        return (Vector4<T>(aDirection, static_cast<T>(0)) * aMatrix).XYZ();
    }

    using Matrix4x4f = Matrix4x4<float>;
}
