/*
 * Fits a light-aligned orthographic view and projection around a camera depth slice, and works in
 * cascade-map texels out which texels the lighting can read, which texels casters cover and which
 * have changed. ToTexels is the shared mapping from clip space to texel columns and rows, used by
 * ReachOfSlice and PlaceSphereInCascade. Footprints from PlaceSphereInCascade feed ChangedTexels,
 * which compares two key-sorted lists, and TilesUnderFootprints, which turns the covered part of a
 * slice's reach into tile rectangles. PlaceCascades packs the three maps into a two-layer array.
 */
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

		// Builds a light-to-world matrix for row vectors: the basis vectors are the first three
		// rows and the origin is the translation row. Its fast inverse serves as a view matrix.
		Matrix FromRows(const Vector3f& aRight, const Vector3f& aUp, const Vector3f& aForward, const Vector3f& aOrigin)
		{
			return Matrix(aRight.x, aRight.y, aRight.z, 0.0f, aUp.x, aUp.y, aUp.z, 0.0f, aForward.x, aForward.y, aForward.z, 0.0f,
				aOrigin.x, aOrigin.y, aOrigin.z, 1.0f);
		}

		// A centre moved onto the grid of steps that the map's texels make
		// along one light axis; aLow and aHigh are the grown range's ends.
		float SnapToTexels(float aCentre, float aLow, float aHigh, float aTexel, float aResolution)
		{
			// The step is the snapped range's width over the resolution; e.g. low -100, high 100,
			// texel 0.2 and resolution 1000 give (100 + 100) / 1000 = 0.2.
			const float step = (std::round(aHigh / aTexel) * aTexel - std::round(aLow / aTexel) * aTexel) / aResolution;
			// fmod keeps the sign, so both sides move towards zero: 3.37 becomes 3.2 and -3.37
			// becomes -3.2. A step of zero leaves the centre unchanged.
			return step > 0.0f ? aCentre - std::fmod(aCentre, step) : aCentre;
		}
	}

	CascadeTexels CascadeTexels::Union(const CascadeTexels& aOther) const
	{
		// An empty side would otherwise stretch the result towards its own corner, such as the
		// default 0, 0.
		if (aOther.IsEmpty())
			return *this;
		if (IsEmpty())
			return aOther;
		return {std::min(myLeft, aOther.myLeft), std::min(myTop, aOther.myTop), std::max(myRight, aOther.myRight),
			std::max(myBottom, aOther.myBottom)};
	}

	CascadeTexels CascadeTexels::Intersection(const CascadeTexels& aOther) const
	{
		// Overlap is the larger left and top with the smaller right and bottom. A disjoint pair
		// comes out inverted and is turned into the default empty value.
		const CascadeTexels both{std::max(myLeft, aOther.myLeft), std::max(myTop, aOther.myTop), std::min(myRight, aOther.myRight),
			std::min(myBottom, aOther.myBottom)};
		return both.IsEmpty() ? CascadeTexels{} : both;
	}

	namespace
	{
		// Texel coordinates of a point's clip position: x to the right, rows
		// down from the top (the texture bias flips y).
		void ToTexels(const Matrix& aViewProjection, float aSize, const Vector3f& aPoint, float& aX, float& aY)
		{
			// Perspective divide, then clip -1..1 to 0..aSize; e.g. clip x/w of 0 in a 1024 map
			// gives column 512, and clip y/w of 1 gives row 0.
			const CommonUtilities::Vector4<float> clip = CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * aViewProjection;
			aX = (clip.x / clip.w * 0.5f + 0.5f) * aSize;
			aY = (0.5f - clip.y / clip.w * 0.5f) * aSize;
		}

		CascadeTexels ClipToSquare(float aLeft, float aTop, float aRight, float aBottom, uint32_t aSize)
		{
			// Far outside values are clipped before they are converted.
			const float size = float(aSize);
			// Clamping before the int conversion keeps far-off floats in range. Floor and ceil
			// then take in every texel that the bounds partly cover.
			auto clamp = [size](float aValue) { return std::clamp(aValue, 0.0f, size); };
			const CascadeTexels texels{int32_t(std::floor(clamp(aLeft))), int32_t(std::floor(clamp(aTop))), int32_t(std::ceil(clamp(aRight))),
				int32_t(std::ceil(clamp(aBottom)))};
			return texels.IsEmpty() ? CascadeTexels{} : texels;
		}
	}

	CascadeTexels PlaceSphereInCascade(const Matrix& aViewProjection, uint32_t aSize, const Vector3f& aCentre, float aRadius)
	{
		float x, y;
		ToTexels(aViewProjection, float(aSize), aCentre, x, y);
		// The map's texels per world unit along its x and y axes.
		const float scaleX = std::sqrt(aViewProjection(0, 0) * aViewProjection(0, 0) + aViewProjection(1, 0) * aViewProjection(1, 0) +
			aViewProjection(2, 0) * aViewProjection(2, 0));
		// Each is the length of a column's x, y and z rows: the clip change per world unit along
		// that clip axis's steepest direction.
		const float scaleY = std::sqrt(aViewProjection(0, 1) * aViewProjection(0, 1) + aViewProjection(1, 1) * aViewProjection(1, 1) +
			aViewProjection(2, 1) * aViewProjection(2, 1));
		// The clip range of 2 spans aSize texels, so radius times scale times aSize / 2, plus one,
		// gives the reach in texels; e.g. radius 10, scale 0.01 and size 2048 give 103.4.
		const float reach = aRadius * std::max(scaleX, scaleY) * 0.5f * float(aSize) + 1.0f;
		return ClipToSquare(x - reach, y - reach, x + reach, y + reach, aSize);
	}

	CascadeTexels ReachOfSlice(const Matrix& aInverseViewProjection, const Matrix& aViewProjection, uint32_t aSize)
	{
		float low[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
		float high[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
		// Covers the clip box's eight corners: value 4 picks x, value 2 picks y and value 1 picks
		// depth 0 or 1. Each corner is taken back to world space, then into this map's texels.
		for (int i = 0; i < 8; ++i)
		{
			const CommonUtilities::Vector4<float> point =
				CommonUtilities::Vector4<float>(i & 4 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, float(i & 1), 1.0f) * aInverseViewProjection;
			float texel[2];
			ToTexels(aViewProjection, float(aSize), Vector3f{point.x, point.y, point.z} * (1.0f / point.w), texel[0], texel[1]);
			for (int axis = 0; axis < 2; ++axis)
			{
				low[axis] = std::min(low[axis], texel[axis]);
				high[axis] = std::max(high[axis], texel[axis]);
			}
		}
		// The filter reads two and a half texels either side of a point;
		// the rest covers rounding of the points the lighting reconstructs.
		const float margin = 4.0f + float(aSize) / 256.0f;
		// E.g. a 2048 map grows the corner bounds by 4 + 8 = 12 texels on each side.
		return ClipToSquare(low[0] - margin, low[1] - margin, high[0] + margin, high[1] + margin, aSize);
	}

	Matrix NarrowToTexels(const Matrix& aViewProjection, uint32_t aSize, const CascadeTexels& aTexels)
	{
		// Clip x of the texels' columns and y of their rows (y up).
		const float size = float(std::max(aSize, 1u));
		// Converts texel edges to clip space; e.g. columns 0 to 512 of 1024 give left -1 and right
		// 0.
		const float left = float(aTexels.myLeft) / size * 2.0f - 1.0f, right = float(aTexels.myRight) / size * 2.0f - 1.0f;
		const float top = 1.0f - float(aTexels.myTop) / size * 2.0f, bottom = 1.0f - float(aTexels.myBottom) / size * 2.0f;
		const float scaleX = 2.0f / std::max(right - left, 1e-6f), scaleY = 2.0f / std::max(top - bottom, 1e-6f);
		// Scales and shifts clip x and y so the chosen range becomes -1..1. In the example above,
		// scaleX is 2 and the shift is 1, taking -1 to -1 and 0 to 1; depth is untouched.
		const Matrix narrow(scaleX, 0.0f, 0.0f, 0.0f, 0.0f, scaleY, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
			-(left + right) * 0.5f * scaleX, -(top + bottom) * 0.5f * scaleY, 0.0f, 1.0f);
		return aViewProjection * narrow;
	}

	CascadeTexels ChangedTexels(const std::vector<CascadeFootprint>& aBefore, const std::vector<CascadeFootprint>& aAfter)
	{
		CascadeTexels changed;
		size_t i = 0, j = 0;
		// A merge walk over two key-sorted lists: a key in only one list adds its texels to the
		// union, and a key in both is passed over. Duplicate keys pair off one to one.
		while (i < aBefore.size() || j < aAfter.size())
		{
			if (j == aAfter.size() || (i < aBefore.size() && aBefore[i].myKey < aAfter[j].myKey))
				changed = changed.Union(aBefore[i++].myTexels);
			else if (i == aBefore.size() || aAfter[j].myKey < aBefore[i].myKey)
				changed = changed.Union(aAfter[j++].myTexels);
			else
				++i, ++j;
		}
		return changed;
	}

	std::vector<CascadeTexels> TilesUnderFootprints(const std::vector<CascadeFootprint>& aFootprints, const CascadeTexels& aReach,
		uint32_t aSize, uint32_t aTile)
	{
		std::vector<CascadeTexels> result;
		if (aSize == 0 || aTile == 0)
			return result;
		// The tile count per side rounds up; e.g. side 1000 and tile 64 give 16, and the last tile
		// is clipped to 40 texels.
		const int32_t tile = int32_t(aTile), side = int32_t(aSize), tiles = (side + tile - 1) / tile;
		const CascadeTexels square{0, 0, side, side};
		std::vector<uint8_t> covered(size_t(tiles) * size_t(tiles), 0);
		for (const CascadeFootprint& footprint : aFootprints)
		{
			const CascadeTexels texels = footprint.myTexels.Intersection(aReach).Intersection(square);
			if (texels.IsEmpty())
				continue;
			// Right and bottom are exclusive, hence the minus one; e.g. top 70, bottom 128 and
			// tile 64 cover tile row 1 only.
			for (int32_t y = texels.myTop / tile; y <= (texels.myBottom - 1) / tile; ++y)
				std::fill_n(covered.begin() + (size_t(y) * size_t(tiles) + size_t(texels.myLeft / tile)),
					(texels.myRight - 1) / tile - texels.myLeft / tile + 1, uint8_t(1));
		}
		// Runs of covered tiles along each row; a run that the row above
		// also has grows that row's rectangle downwards.
		std::vector<size_t> open;
		for (int32_t y = 0; y < tiles; ++y)
		{
			std::vector<size_t> next;
			const uint8_t* row = covered.data() + size_t(y) * size_t(tiles);
			for (int32_t x = 0; x < tiles;)
			{
				if (row[x] == 0)
				{
					++x;
					continue;
				}
				const int32_t start = x;
				while (x < tiles && row[x] != 0)
					++x;
				const CascadeTexels run{start * tile, y * tile, std::min(x * tile, side), std::min((y + 1) * tile, side)};
				// A rectangle still open from the row above, with the same left and right, takes
				// the run. Runs in one row never overlap, so an open rectangle matches at most one
				// run.
				const auto above = std::find_if(open.begin(), open.end(), [&](size_t aIndex) {
					return result[aIndex].myLeft == run.myLeft && result[aIndex].myRight == run.myRight;
				});
				if (above != open.end())
				{
					result[*above].myBottom = run.myBottom;
					next.push_back(*above);
				}
				else
				{
					next.push_back(result.size());
					result.push_back(run);
				}
			}
			// Rectangles not continued in this row are closed. Their indices stay valid because
			// result is only appended to.
			open = std::move(next);
		}
		return result;
	}

	CascadeLayout PlaceCascades(const std::array<uint32_t, 3>& aResolutions)
	{
		CascadeLayout layout;
		layout.myAreas[0] = {0, 0, 0, aResolutions[0]};
		layout.myAreas[1] = {1, 0, 0, aResolutions[1]};
		layout.myAreas[2] = {1, aResolutions[1], 0, aResolutions[2]};
		// The layer is square, so it must be as wide as the first map and as the second and third
		// side by side; e.g. 2048, 1024 and 1024 give 2048.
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
		// Near the vertical, y is almost parallel to forward, and their cross product would shrink
		// towards zero.
		const Vector3f reference = std::abs(forward.y) > 0.999f ? Vector3f{1.0f, 0.0f, 0.0f} : Vector3f{0.0f, 1.0f, 0.0f};
		const Vector3f right = reference.Cross(forward).GetNormalized();
		const Vector3f up = forward.Cross(right);
		// Inverts a pure rotation, taking world points into light axes without translation, so the
		// snapping grid stays fixed in the world.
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
			// An axis narrower than the diagonal is widened about its centre, so the square's side
			// stays the same as the camera turns.
			if (high[axis] - low[axis] < size)
			{
				low[axis] = centre[axis] - size * 0.5f;
				high[axis] = centre[axis] + size * 0.5f;
			}
			side = std::max(side, high[axis] - low[axis]);
		}
		if (side > 0.0f)
		{
			// Moving the centre in whole texels keeps shadow edges still while the camera moves.
			const float texel = side / aResolution;
			for (int axis = 0; axis < 2; ++axis)
				centre[axis] = SnapToTexels(centre[axis], low[axis], high[axis], texel, aResolution);
		}

		CascadeLightMatrices result;
		// The origin sits on the snapped centre, CasterReach behind the nearest corner along the
		// light, so casters in that stretch still land in the map.
		const Vector3f origin = right * centre[0] + up * centre[1] + forward * (low[2] - CasterReach);
		result.myView = FromRows(right, up, forward, origin).GetFastInverse();
		// Depth runs from the moved origin (0) to the slice's far corner, so
		// the range does not depend on where the world's origin lies.
		const float far = (high[2] - low[2]) + CasterReach;
		// Orthographic: x and y map the side-wide square to -1..1, and z / far maps the origin to
		// 0 and the farthest corner to 1; e.g. low 100 and high 400 give far 15300.
		result.myProjection = Matrix(
			2.0f / std::max(side, 1e-6f), 0.0f, 0.0f, 0.0f,
			0.0f, 2.0f / std::max(side, 1e-6f), 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f / far, 0.0f,
			0.0f, 0.0f, 0.0f, 1.0f);
		return result;
	}
}
