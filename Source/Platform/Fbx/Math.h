#pragma once
// Double-precision vectors and matrices of the FBX reader. Matrices are
// stored with translation in row 3 and multiply row vectors: p' = p * M, so
// a * b applies a first, then b. (In the column notation FBX tools print,
// the same product reads b x a.)
#include <array>

namespace Korvel::Fbx
{
	struct Vec3
	{
		double x = 0, y = 0, z = 0;
		Vec3 operator+(const Vec3& o) const { return { x + o.x, y + o.y, z + o.z }; }
		Vec3 operator-(const Vec3& o) const { return { x - o.x, y - o.y, z - o.z }; }
		Vec3 operator*(double s) const { return { x * s, y * s, z * s }; }
		bool operator==(const Vec3&) const = default;
	};

	struct Vec4
	{
		double x = 0, y = 0, z = 0, w = 0;
		bool operator==(const Vec4&) const = default;
	};

	double Dot(const Vec3& a, const Vec3& b);
	Vec3 Cross(const Vec3& a, const Vec3& b);
	double Length(const Vec3& a);

	// Euler orders as FBX numbers them; letters give the order of application.
	enum class RotationOrder { XYZ = 0, XZY = 1, YZX = 2, YXZ = 3, ZXY = 4, ZYX = 5, SphericXYZ = 6 };

	struct Matrix
	{
		std::array<std::array<double, 4>, 4> m{ { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };

		static Matrix Identity() { return {}; }
		static Matrix FromArray(const double* a16); // element [r][c] = a16[4r + c]
		static Matrix Translation(const Vec3& t);
		static Matrix Scaling(const Vec3& s);
		static Matrix Rotation(const Vec3& degrees, RotationOrder order = RotationOrder::XYZ);
		// T, R (XYZ) and S combined as FBX builds an affine matrix: scale, then rotate, then translate.
		static Matrix TRS(const Vec3& t, const Vec3& r, const Vec3& s);

		Matrix operator*(const Matrix& b) const;
		bool operator==(const Matrix&) const = default;
		Matrix Inverse() const;
		Vec3 GetTranslation() const { return { m[3][0], m[3][1], m[3][2] }; }
		void SetTranslation(const Vec3& t) { m[3][0] = t.x; m[3][1] = t.y; m[3][2] = t.z; }
		Vec4 TransformPoint(const Vec4& p) const;
		Vec3 TransformDirection(const Vec3& d) const;
	};
}
