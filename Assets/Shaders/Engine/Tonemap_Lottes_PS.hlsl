#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Lottes curve with contrast 1.6 and shoulder 0.977.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(PointClamp, aInput.UV).rgb;
	return float4(pow(color, 1.6f) / (pow(color, 1.6f * 0.977f) * 0.8f + 0.18f), 1.0f);
}
