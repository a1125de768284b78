#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// ACES filmic curve (Narkowicz fit).
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(PointClamp, aInput.UV).rgb;
	return float4(saturate((color * (2.51f * color + 0.03f)) / (color * (2.43f * color + 0.59f) + 0.14f)), 1.0f);
}
