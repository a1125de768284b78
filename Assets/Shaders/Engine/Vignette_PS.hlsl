#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Darkens towards the screen corners.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(PointClamp, aInput.UV).rgb;
	const float vignette = 1.0f - saturate(dot(aInput.UV - 0.5f, aInput.UV - 0.5f) * 1.5f);
	return float4(color * vignette, 1.0f);
}
