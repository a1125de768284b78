// Curve evaluation and the node transform chain.
#include <Platform/Fbx/Scene.h>

#include <algorithm>
#include <cmath>

namespace Korvel::Fbx
{
	namespace
	{
		constexpr uint32_t theConstant = 0x2, theLinear = 0x4, theCubic = 0x8, theConstantNext = 0x100;

		// Splits the upper 3x3 of a row-vector matrix into row scales and a
		// rotation (shear is not kept).
		void Decompose(const Matrix& aMatrix, Vec3& aScale, Matrix& aRotation)
		{
			aRotation = Matrix::Identity();
			double s[3];
			for (int r = 0; r < 3; ++r)
			{
				s[r] = Length({ aMatrix.m[r][0], aMatrix.m[r][1], aMatrix.m[r][2] });
				for (int c = 0; c < 3; ++c)
					aRotation.m[r][c] = s[r] > 0 ? aMatrix.m[r][c] / s[r] : 0.0;
			}
			aScale = { s[0], s[1], s[2] };
		}
	}

	double AnimCurve::Evaluate(int64_t aTime) const
	{
		if (times.empty())
			return defaultValue;
		if (aTime <= times.front())
			return values.front();
		if (aTime >= times.back())
			return values.back();
		const size_t next = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), aTime) - times.begin());
		const size_t key = next - 1;
		const double v0 = values[key], v1 = values[next];
		const uint32_t f = flags[key];
		if (f & theConstant)
			return (f & theConstantNext) ? v1 : v0;
		// In doubles: a file's key times may lie far enough apart that their
		// integer difference overflows.
		const double start = static_cast<double>(times[key]);
		const double span = static_cast<double>(times[next]) - start;
		if (span <= 0.0)
			return v1;
		const double s = (static_cast<double>(aTime) - start) / span;
		if (f & theCubic)
		{
			const double seconds = span / static_cast<double>(theTicksPerSecond);
			const double m0 = data[key][0] * seconds, m1 = data[key][1] * seconds;
			const double s2 = s * s, s3 = s2 * s;
			return (2 * s3 - 3 * s2 + 1) * v0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * v1 + (s3 - s2) * m1;
		}
		(void)theLinear; // linear, and keys without an interpolation flag
		return v0 + (v1 - v0) * s;
	}

	Vec3 AnimCurveNode::Evaluate(int64_t aTime) const
	{
		return { curves[0] ? curves[0]->Evaluate(aTime) : defaults.x, curves[1] ? curves[1]->Evaluate(aTime) : defaults.y, curves[2] ? curves[2]->Evaluate(aTime) : defaults.z };
	}

	Matrix Node::RawLocal(int64_t aTime) const
	{
		const Vec3 t = animTranslation ? animTranslation->Evaluate(aTime) : translation;
		const Vec3 r = animRotation ? animRotation->Evaluate(aTime) : rotation;
		const Vec3 s = animScaling ? animScaling->Evaluate(aTime) : scaling;
		const RotationOrder order = rotationActive ? rotationOrder : RotationOrder::XYZ;
		Matrix rotationPart = Matrix::Rotation(r, order);
		if (rotationActive)
			rotationPart = Matrix::Rotation(postRotation).Inverse() * rotationPart * Matrix::Rotation(preRotation);
		const Vec3 zero;
		return Matrix::Translation(zero - scalingPivot) * Matrix::Scaling(s) * Matrix::Translation(scalingPivot) * Matrix::Translation(scalingOffset)
			* Matrix::Translation(zero - rotationPivot) * rotationPart * Matrix::Translation(rotationPivot) * Matrix::Translation(rotationOffset)
			* Matrix::Translation(t);
	}

	Matrix Node::RawGlobal(int64_t aTime) const
	{
		// Iterative: the tree depth is bounded at load, but no recursion is needed.
		std::vector<const Node*> chain;
		for (const Node* n = this; n; n = n->parent)
			chain.push_back(n);
		Matrix global = Matrix::Identity();
		for (auto it = chain.rbegin(); it != chain.rend(); ++it)
		{
			const Node* n = *it;
			const Matrix local = n->RawLocal(aTime);
			if (n->inheritType == InheritType::RSrs || n->parent == nullptr)
			{
				global = local * global;
				continue;
			}
			// The other inherit types compose rotation and scale separately:
			// RrSs applies the parent's scale after the child's rotation, Rrs
			// drops the parent's scale. Translation follows the full parent.
			Vec3 parentScale, localScale;
			Matrix parentRotation, localRotation;
			Decompose(global, parentScale, parentRotation);
			Decompose(local, localScale, localRotation);
			const Vec4 position = global.TransformPoint({ local.m[3][0], local.m[3][1], local.m[3][2], 1.0 });
			Matrix composed = n->inheritType == InheritType::RrSs
				? Matrix::Scaling(localScale) * Matrix::Scaling(parentScale) * localRotation * parentRotation
				: Matrix::Scaling(localScale) * localRotation * parentRotation;
			composed.SetTranslation({ position.x, position.y, position.z });
			global = composed;
		}
		return global;
	}

	Matrix Node::EvaluateLocalTransform(int64_t aTime) const
	{
		return scene->myConversionInverse * RawLocal(aTime) * scene->myConversion;
	}

	Matrix Node::EvaluateGlobalTransform(int64_t aTime) const
	{
		return scene->myConversionInverse * RawGlobal(aTime) * scene->myConversion;
	}

	Matrix Node::GeometricTransform() const
	{
		return scene->myConversionInverse * Matrix::TRS(geometricTranslation, geometricRotation, geometricScaling) * scene->myConversion;
	}
}
