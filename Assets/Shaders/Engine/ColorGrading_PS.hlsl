#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// A gentle contrast and saturation grade.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(PointClamp, aInput.UV).rgb;
	const float3 graded = lerp(Luminance(color).xxx, color, 1.1f);
	return float4(saturate((graded - 0.5f) * 1.05f + 0.5f), 1.0f);
}
