#include "Common.hlsli"

#include "FrameBuffer.hlsli"
#include "MeshInput.hlsli"

// A world-space grid of 100-unit cells that fades with distance.
float4 main(MeshPixelInput aInput) : SV_Target
{
	const float2 cell = abs(frac(aInput.WorldPosition.xz / 100.0f - 0.5f) - 0.5f) / fwidth(aInput.WorldPosition.xz / 100.0f);
	const float gridLine = 1.0f - saturate(min(cell.x, cell.y));
	const float fade = saturate(1.0f - length(aInput.WorldPosition - FB_CameraPosition) / 10000.0f);
	return float4(0.6f, 0.6f, 0.6f, gridLine * fade);
}
