#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Edge anti-aliasing: blends across edges found from luminance contrast.
float4 main(FullScreenPixel aInput) : SV_Target
{
	float width = 0.0f;
	float height = 0.0f;
	Source.GetDimensions(width, height);
	const float2 texel = 1.0f / float2(width, height);
	const float3 center = Source.Sample(PointClamp, aInput.UV).rgb;
	const float north = Luminance(Source.Sample(PointClamp, aInput.UV + float2(0, -texel.y)).rgb);
	const float south = Luminance(Source.Sample(PointClamp, aInput.UV + float2(0, texel.y)).rgb);
	const float west = Luminance(Source.Sample(PointClamp, aInput.UV + float2(-texel.x, 0)).rgb);
	const float east = Luminance(Source.Sample(PointClamp, aInput.UV + float2(texel.x, 0)).rgb);
	const float lumaCenter = Luminance(center);
	const float range = max(max(max(north, south), max(west, east)), lumaCenter) - min(min(min(north, south), min(west, east)), lumaCenter);
	if (range < max(0.0312f, lumaCenter * 0.125f))
	{
		return float4(center, 1.0f);
	}
	const bool horizontal = abs(north + south - 2.0f * lumaCenter) >= abs(west + east - 2.0f * lumaCenter);
	const float2 offset = horizontal ? float2(0.0f, texel.y) : float2(texel.x, 0.0f);
	const float3 blended = (Source.Sample(LinearClamp, aInput.UV + offset * 0.5f).rgb + Source.Sample(LinearClamp, aInput.UV - offset * 0.5f).rgb) * 0.5f;
	return float4(lerp(center, blended, 0.5f), 1.0f);
}
