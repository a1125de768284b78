#include <Platform/Fbx/Math.h>

#include <cmath>
#include <numbers>

namespace Korvel::Fbx
{
	double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
	Vec3 Cross(const Vec3& a, const Vec3& b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
	double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

	Matrix Matrix::FromArray(const double* a16)
	{
		Matrix r;
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				r.m[i][j] = a16[4 * i + j];
		return r;
	}

	Matrix Matrix::Translation(const Vec3& t)
	{
		Matrix r;
		r.SetTranslation(t);
		return r;
	}

	Matrix Matrix::Scaling(const Vec3& s)
	{
		Matrix r;
		r.m[0][0] = s.x;
		r.m[1][1] = s.y;
		r.m[2][2] = s.z;
		return r;
	}

	namespace
	{
		Matrix AxisRotation(int aAxis, double aDegrees)
		{
			const double radians = aDegrees * std::numbers::pi / 180.0;
			const double c = std::cos(radians), s = std::sin(radians);
			Matrix r;
			const int a = (aAxis + 1) % 3, b = (aAxis + 2) % 3;
			r.m[a][a] = c;
			r.m[a][b] = s;
			r.m[b][a] = -s;
			r.m[b][b] = c;
			return r;
		}
	}

	Matrix Matrix::Rotation(const Vec3& degrees, RotationOrder order)
	{
		const Matrix x = AxisRotation(0, degrees.x), y = AxisRotation(1, degrees.y), z = AxisRotation(2, degrees.z);
		switch (order)
		{
		case RotationOrder::XZY: return x * z * y;
		case RotationOrder::YZX: return y * z * x;
		case RotationOrder::YXZ: return y * x * z;
		case RotationOrder::ZXY: return z * x * y;
		case RotationOrder::ZYX: return z * y * x;
		default: return x * y * z;
		}
	}

	Matrix Matrix::TRS(const Vec3& t, const Vec3& r, const Vec3& s)
	{
		return Scaling(s) * Rotation(r) * Translation(t);
	}

	Matrix Matrix::operator*(const Matrix& b) const
	{
		Matrix r;
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
			{
				double sum = 0;
				for (int k = 0; k < 4; ++k)
					sum += m[i][k] * b.m[k][j];
				r.m[i][j] = sum;
			}
		return r;
	}

	Matrix Matrix::Inverse() const
	{
		// Gauss-Jordan with partial pivoting; a singular matrix gives identity.
		double a[4][8];
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 8; ++j)
				a[i][j] = j < 4 ? m[i][j] : (j - 4 == i ? 1.0 : 0.0);
		for (int col = 0; col < 4; ++col)
		{
			int pivot = col;
			for (int r = col + 1; r < 4; ++r)
				if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
					pivot = r;
			if (std::abs(a[pivot][col]) < 1e-300)
				return Identity();
			if (pivot != col)
				for (int j = 0; j < 8; ++j)
					std::swap(a[pivot][j], a[col][j]);
			const double inv = 1.0 / a[col][col];
			for (int j = 0; j < 8; ++j)
				a[col][j] *= inv;
			for (int r = 0; r < 4; ++r)
			{
				if (r == col || a[r][col] == 0.0)
					continue;
				const double f = a[r][col];
				for (int j = 0; j < 8; ++j)
					a[r][j] -= f * a[col][j];
			}
		}
		Matrix r;
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				r.m[i][j] = a[i][j + 4];
		return r;
	}

	Vec4 Matrix::TransformPoint(const Vec4& p) const
	{
		Vec4 r;
		r.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
		r.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
		r.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
		r.w = p.w;
		return r;
	}

	Vec3 Matrix::TransformDirection(const Vec3& d) const
	{
		return { d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1], d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2] };
	}
}

