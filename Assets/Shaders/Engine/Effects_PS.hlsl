#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"

// Emissive effects from the G-buffer, added to "HDRBuffer".
float4 main(FullScreenPixel aInput) : SV_Target
{
	return float4(GB_Effects.Sample(PointClamp, aInput.UV).rgb, 1.0f);
}
