#include "FullScreen.hlsli"
#include "ToneMapInput.hlsli"

// No tone mapping: the HDR colour clamped to the display's range. The tone
// mappers replace this pixel shader through the pipeline-state override.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = SceneColor(aInput.Position, aInput.UV);
	return float4(saturate(color), 1.0f);
}
