#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Filmic curve with the display gamma built in.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(PointClamp, aInput.UV).rgb;
	return float4(color / (color + 0.155f) * 1.019f, 1.0f);
}
