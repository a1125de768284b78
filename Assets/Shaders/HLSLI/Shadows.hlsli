#ifndef SHADOWS_HLSLI
#define SHADOWS_HLSLI
#include "Common.hlsli"
#include "FrameBuffer.hlsli"
#include "LightBuffer.hlsli"
#include "CascadeBuffer.hlsli"

// The shadow maps the lighting passes sample: one per spot light of the
// pass's list (by list position), one cube per point light of the list, and
// the shadow directional light's three cascades (squares in the layers of
// one array, CB_CascadeMaps). All are depth maps compared
// through the comparison sampler, which already blends the four texels
// around a point (a 2 x 2 percentage-closer filter in hardware).
Texture2D SpotShadowMaps[8] : register(t100);
TextureCube PointShadowMaps[8] : register(t108);
Texture2DArray CascadeShadowMaps : register(t116);
// The nearest depth of each 8 x 8 block of the array's texels, the layers'
// grids stacked from the top; current for the cascades CB_MinimaValid names.
Texture2D CascadeMinima : register(t117);

// Depth offsets against self-shadowing. The maps hold the casters' back
// faces, so small ones suffice.
static const float FlatShadowBias = 0.0002f;
static const float PerspectiveShadowBias = 0.00002f;

// The 3 x 3 filter below made with a quarter of the texel reads, on one
// cascade's map. The nine bilinear comparisons, one texel apart, cover the
// 4 x 4 texels around the point and weigh them 1 - f, 1, 1 and f along each
// axis (f the point's place between texel centres): four gathers of 2 x 2
// depths read those sixteen texels once, where the nine samples read
// thirty-six, and the same comparisons with the same weights make the same
// sum. It adds up the weights of the comparisons that find the point in
// shadow and takes them from 1, so a point all find lit gets 1 exactly.
// aCoord is on the cascade's map (0 to 1), aMap its side in texels (x), layer
// (y) and square's left and top texel (zw); texels past the square's edges
// are its border, at depth 1. One gather a pass of a loop: llvmpipe runs a
// loop's first pass for a block of pixels and leaves the loop once no pixel
// of the block needs another, so a block whose points all skip the filter
// (aGathers 0) pays for one gather, not four. Only for the array named in the
// code: llvmpipe's compiler crashes on a gather from a map picked at run time.
float FilterCascadeShadowGathered(float3 aCoord, float4 aMap, float aBias, uint aGathers)
{
	uint width, height, layers, levels;
	CascadeShadowMaps.GetDimensions(0, width, height, layers, levels);
	const float2 texel = 1.0f / float2(width, height);
	const float2 size = aMap.xx;
	// Texel i0 is the left (upper) one of a bilinear sample at the point;
	// the gathers are centred on the corners between texels i0 - 1 and i0,
	// and i0 + 1 and i0 + 2.
	const float2 place = aCoord.xy * size - 0.5f;
	const float2 first = floor(place);
	const float2 f = place - first;
	const float2 corner = (aMap.zw + first + 1.0f) * texel;
	const float depth = aCoord.z - aBias;
	float shadowed = 0.0f;
	[loop]
	for (uint quadrant = 0u; quadrant < aGathers; ++quadrant)
	{
		// Left or right, upper or lower pair of texel columns and rows.
		const bool2 far = bool2((quadrant & 1u) != 0u, (quadrant & 2u) != 0u);
		const float2 toward = far ? float2(1.0f, 1.0f) : float2(-1.0f, -1.0f);
		const float4 depths = CascadeShadowMaps.Gather(PointClamp, float3(corner + toward * texel, aMap.y));
		// The pair's first texel, and the weights of its two texels.
		const float2 index = first + (far ? float2(1.0f, 1.0f) : float2(-1.0f, -1.0f));
		const float2 weightNear = far ? float2(1.0f, 1.0f) : 1.0f - f;
		const float2 weightFar = far ? f : float2(1.0f, 1.0f);
		const bool2 insideNear = index >= 0.0f && index < size;
		const bool2 insideFar = index + 1.0f >= 0.0f && index + 1.0f < size;
		// Gather order: w (i, j), z (i + 1, j), x (i, j + 1), y (i + 1, j + 1).
		const bool4 inside = bool4(insideNear.x && insideFar.y, insideFar.x && insideFar.y, insideFar.x && insideNear.y, insideNear.x && insideNear.y);
		const float4 weights = float4(weightNear.x * weightFar.y, weightFar.x * weightFar.y, weightFar.x * weightNear.y, weightNear.x * weightNear.y);
		const float4 lit = inside ? float4(depth <= depths) : float4(depth <= 1.0f, depth <= 1.0f, depth <= 1.0f, depth <= 1.0f);
		shadowed += dot(1.0f - lit, weights);
	}
	const bool outside = any(aCoord.xy < 0.0f) || any(aCoord.xy > 1.0f) || aCoord.z > 1.0f;
	return outside ? 1.0f : 1.0f - shadowed / 9.0f;
}

// Percentage-closer filtering over a 3 x 3 grid of texels: the fraction of
// the nine (filtered) comparisons that find the point nearer than the
// caster. Outside the map is lit.
float FilterFlatShadow(Texture2D aMap, float3 aCoord, float aBias)
{
	uint width, height, levels;
	aMap.GetDimensions(0, width, height, levels);
	const float2 texel = 1.0f / float2(width, height);
	float lit = 0.0f;
	[unroll]
	for (int y = -1; y <= 1; ++y)
	{
		[unroll]
		for (int x = -1; x <= 1; ++x)
		{
			lit += aMap.SampleCmpLevelZero(ShadowSampler, aCoord.xy + float2(x, y) * texel, aCoord.z - aBias);
		}
	}
	const bool outside = any(aCoord.xy < 0.0f) || any(aCoord.xy > 1.0f) || aCoord.z > 1.0f;
	return outside ? 1.0f : lit / 9.0f;
}

// Whether the cascade filter at aCoord would find every one of its sixteen
// texels at aDepth or farther: the nearest depth of the 8 x 8 blocks they
// lie in (at most two along each axis) is no nearer than aDepth. Texels past
// the square's edges count as the border (depth 1) in the filter; here they
// are the blocks beside it, no farther than 1, which can only say no.
bool CascadeSurelyLit(float3 aCoord, float4 aMap, float aDepth)
{
	uint width, height;
	CascadeMinima.GetDimensions(width, height);
	const float2 first = floor(aCoord.xy * aMap.xx - 0.5f);
	const float2 block = floor((aMap.zw + first - 1.0f) / 8.0f) + float2(0.0f, aMap.y * float(width));
	const float4 nearest = CascadeMinima.Gather(PointClamp, (block + 1.0f) / float2(width, height));
	return aDepth <= min(min(nearest.x, nearest.y), min(nearest.z, nearest.w));
}

// The shadow directional light at a world position: the cascade whose
// slice of the camera's depth holds the point, picked by selects of its
// coordinates and map and then filtered once (llvmpipe runs both sides
// of every branch, and filtering each cascade to keep one tripled the
// reads). Where the cascade's block minima are current and say the point
// is lit, the filter is left out: a block of pixels that all are skips it.
// The minima are looked up whether current or not (both sides run); where
// not, at one fixed place, which stays in cache.
float DirectionalShadow(float3 aPosition)
{
	const float depth = mul(float4(aPosition, 1.0f), FB_View).z;
	const float4 coord0 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[0]);
	const float4 coord1 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[1]);
	const float4 coord2 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[2]);
	const bool near0 = depth < CB_Split0;
	const bool near1 = depth < CB_Split1;
	const float4 coord = near0 ? coord0 : (near1 ? coord1 : coord2);
	const float4 map = near0 ? CB_CascadeMaps[0] : (near1 ? CB_CascadeMaps[1] : CB_CascadeMaps[2]);
	const uint cascade = near0 ? 0u : (near1 ? 1u : 2u);
	const bool current = ((uint(CB_MinimaValid) >> cascade) & 1u) != 0u;
	const bool lit = current && CascadeSurelyLit(current ? coord.xyz : float3(0.5f, 0.5f, 0.5f), current ? map : CB_CascadeMaps[0],
		coord.z - FlatShadowBias);
	return FilterCascadeShadowGathered(coord.xyz, map, FlatShadowBias, lit ? 0u : 4u);
}

// A spot light's shadow through its shadow matrix (view, projection and
// texture bias).
float SpotShadow(Texture2D aMap, LightData aLight, float3 aPosition)
{
	const float4 coord = mul(float4(aPosition, 1.0f), aLight.ShadowMatrix);
	// Behind the light is outside the map.
	const float3 mapped = coord.w > 0.0f ? coord.xyz / coord.w : float3(-1.0f, -1.0f, 0.0f);
	return FilterFlatShadow(aMap, mapped, PerspectiveShadowBias);
}

// A point light's shadow: the cube map is looked up along the direction from
// the light in the light's space; the depth to compare is what the light's
// projection makes of the distance along the face's axis. Five comparisons,
// the centre and four around it about one texel apart, are averaged.
float PointShadow(TextureCube aMap, LightData aLight, float3 aPosition)
{
	const float3 direction = mul(float4(aPosition, 1.0f), aLight.View).xyz;
	const float axis = max(abs(direction.x), max(abs(direction.y), abs(direction.z)));
	const float depth = aLight.Projection[2][2] + aLight.Projection[3][2] / max(axis, 1e-4f) - PerspectiveShadowBias;
	uint size, height, levels;
	aMap.GetDimensions(0, size, height, levels);
	// Two directions across the one from the light, one texel long at the face.
	const float3 side = normalize(cross(direction, abs(direction.y) < 0.9f * axis ? float3(0, 1, 0) : float3(1, 0, 0))) * (2.0f * axis / float(size));
	const float3 across = normalize(cross(direction, side)) * (2.0f * axis / float(size));
	float lit = aMap.SampleCmpLevelZero(ShadowSampler, direction, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction + side, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction - side, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction + across, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction - across, depth);
	return lit / 5.0f;
}
#endif
