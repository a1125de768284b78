#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"

// Emissive effects from the G-buffer, added to "HDRBuffer" (of the
// G-buffer's size: the pixel's own texel, loaded).
float4 main(FullScreenPixel aInput) : SV_Target
{
	return float4(GB_Effects.Load(int3(aInput.Position.xy, 0)).rgb, 1.0f);
}
