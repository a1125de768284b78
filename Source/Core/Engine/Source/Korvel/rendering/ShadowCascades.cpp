#include "Korvel/rendering/ShadowCascades.h"

#include "Korvel/rendering/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Korvel
{
	namespace
	{
		using Matrix = CommonUtilities::Matrix4x4<float>;
		using Vector3f = CommonUtilities::Vector3<float>;

		// How far behind the camera's slice casters still reach the map.
		constexpr float CasterReach = 15000.0f;

		Matrix FromRows(const Vector3f& aRight, const Vector3f& aUp, const Vector3f& aForward, const Vector3f& aOrigin)
		{
			return Matrix(aRight.x, aRight.y, aRight.z, 0.0f, aUp.x, aUp.y, aUp.z, 0.0f, aForward.x, aForward.y, aForward.z, 0.0f,
				aOrigin.x, aOrigin.y, aOrigin.z, 1.0f);
		}

		// A centre moved onto the grid of steps that the map's texels make
		// along one light axis; aLow and aHigh are the grown range's ends.
		float SnapToTexels(float aCentre, float aLow, float aHigh, float aTexel, float aResolution)
		{
			const float step = (std::round(aHigh / aTexel) * aTexel - std::round(aLow / aTexel) * aTexel) / aResolution;
			return step > 0.0f ? aCentre - std::fmod(aCentre, step) : aCentre;
		}
	}

	CascadeLayout PlaceCascades(const std::array<uint32_t, 3>& aResolutions)
	{
		CascadeLayout layout;
		layout.myAreas[0] = {0, 0, 0, aResolutions[0]};
		layout.myAreas[1] = {1, 0, 0, aResolutions[1]};
		layout.myAreas[2] = {1, aResolutions[1], 0, aResolutions[2]};
		layout.mySize = std::max({aResolutions[0], aResolutions[1] + aResolutions[2]});
		layout.myLayers = 2;
		return layout;
	}

	CascadeLightMatrices FitCascadeLightMatrices(const Matrix& aInverseViewProjection, const Vector3f& aDirection, float aResolution)
	{
		if (aDirection.LengthSqr() == 0.0f)
			BrokenPrecondition("a shadow cascade is fitted to a light without a direction");

		// The slice's corners in world space, near and far alternating.
		static constexpr float Corners[8][3] = {
			{-1, -1, 0}, {-1, -1, 1}, {-1, 1, 0}, {-1, 1, 1}, {1, -1, 0}, {1, -1, 1}, {1, 1, 0}, {1, 1, 1}};
		Vector3f world[8];
		for (int i = 0; i < 8; ++i)
		{
			const CommonUtilities::Vector4<float> point =
				CommonUtilities::Vector4<float>(Corners[i][0], Corners[i][1], Corners[i][2], 1.0f) * aInverseViewProjection;
			world[i] = Vector3f{point.x, point.y, point.z} * (1.0f / point.w);
		}

		// The light's basis; straight up or down takes x as the reference.
		const Vector3f forward = aDirection.GetNormalized();
		const Vector3f reference = std::abs(forward.y) > 0.999f ? Vector3f{1.0f, 0.0f, 0.0f} : Vector3f{0.0f, 1.0f, 0.0f};
		const Vector3f right = reference.Cross(forward).GetNormalized();
		const Vector3f up = forward.Cross(right);
		const Matrix atOrigin = FromRows(right, up, forward, {0.0f, 0.0f, 0.0f}).GetFastInverse();

		float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
		float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
		for (const Vector3f& corner : world)
		{
			const CommonUtilities::Vector4<float> light = CommonUtilities::Vector4<float>(corner.x, corner.y, corner.z, 1.0f) * atOrigin;
			const float values[3] = {light.x, light.y, light.z};
			for (int axis = 0; axis < 3; ++axis)
			{
				low[axis] = std::min(low[axis], values[axis]);
				high[axis] = std::max(high[axis], values[axis]);
			}
		}

		// A square as wide as the slice's longest diagonal, whichever way the
		// camera turns.
		const float size = std::max((world[7] - world[0]).Length(), (world[7] - world[1]).Length());
		float centre[2];
		float side = 0.0f;
		for (int axis = 0; axis < 2; ++axis)
		{
			centre[axis] = (low[axis] + high[axis]) * 0.5f;
			if (high[axis] - low[axis] < size)
			{
				low[axis] = centre[axis] - size * 0.5f;
				high[axis] = centre[axis] + size * 0.5f;
			}
			side = std::max(side, high[axis] - low[axis]);
		}
		if (side > 0.0f)
		{
			const float texel = side / aResolution;
			for (int axis = 0; axis < 2; ++axis)
				centre[axis] = SnapToTexels(centre[axis], low[axis], high[axis], texel, aResolution);
		}

		CascadeLightMatrices result;
		const Vector3f origin = right * centre[0] + up * centre[1] + forward * (low[2] - CasterReach);
		result.myView = FromRows(right, up, forward, origin).GetFastInverse();
		// Depth runs from the moved origin (0) to the slice's far corner, so
		// the range does not depend on where the world's origin lies.
		const float far = (high[2] - low[2]) + CasterReach;
		result.myProjection = Matrix(
			2.0f / std::max(side, 1e-6f), 0.0f, 0.0f, 0.0f,
			0.0f, 2.0f / std::max(side, 1e-6f), 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f / far, 0.0f,
			0.0f, 0.0f, 0.0f, 1.0f);
		return result;
	}
}
