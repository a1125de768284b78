#ifndef SHADOWS_HLSLI
#define SHADOWS_HLSLI
#include "Common.hlsli"
#include "FrameBuffer.hlsli"
#include "LightBuffer.hlsli"
#include "CascadeBuffer.hlsli"

// The shadow maps the lighting passes sample: one per spot light of the
// batch (by batch position), one cube per point light of the batch, and the
// shadow directional light's three cascades. All are depth maps compared
// through the comparison sampler, which already blends the four texels
// around a point (a 2 x 2 percentage-closer filter in hardware).
Texture2D SpotShadowMaps[8] : register(t100);
TextureCube PointShadowMaps[8] : register(t108);
Texture2D CascadeShadowMaps[3] : register(t116);

// Depth offsets against self-shadowing. The maps hold the casters' back
// faces, so small ones suffice.
static const float FlatShadowBias = 0.0002f;
static const float PerspectiveShadowBias = 0.00002f;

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

// The shadow directional light at a world position: the cascade whose
// slice of the camera's depth holds the point.
float DirectionalShadow(float3 aPosition)
{
	const float depth = mul(float4(aPosition, 1.0f), FB_View).z;
	const float4 coord0 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[0]);
	const float4 coord1 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[1]);
	const float4 coord2 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[2]);
	if (depth < CB_Split0)
	{
		return FilterFlatShadow(CascadeShadowMaps[0], coord0.xyz, FlatShadowBias);
	}
	if (depth < CB_Split1)
	{
		return FilterFlatShadow(CascadeShadowMaps[1], coord1.xyz, FlatShadowBias);
	}
	return FilterFlatShadow(CascadeShadowMaps[2], coord2.xyz, FlatShadowBias);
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
