#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// No tone mapping: the HDR colour clamped to the display's range. The tone
// mappers replace this pixel shader through the pipeline-state override.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(PointClamp, aInput.UV).rgb;
	return float4(saturate(color), 1.0f);
}
