#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"
#include "RenderPassDebugBuffer.hlsli"

// The debug views: one G-buffer target (or ambient occlusion) on screen.
float4 main(FullScreenPixel aInput) : SV_Target
{
	switch (RPD_View)
	{
	case 1: return GB_Albedo.Sample(PointClamp, aInput.UV);
	case 2: return GB_PixelNormal.Sample(PointClamp, aInput.UV) * 0.5f + 0.5f;
	case 3: return float4(GB_NormalMap.Sample(PointClamp, aInput.UV).xy * 0.5f + 0.5f, 1.0f, 1.0f);
	case 4: return GB_Material.Sample(PointClamp, aInput.UV);
	case 5: return GB_Effects.Sample(PointClamp, aInput.UV);
	case 6: return GB_VertexNormal.Sample(PointClamp, aInput.UV) * 0.5f + 0.5f;
	case 7: return frac(GB_WorldPosition.Sample(PointClamp, aInput.UV) * 0.01f);
	case 8: return AmbientOcclusion.Sample(PointClamp, aInput.UV).rrrr;
	default: return float4(0.0f, 0.0f, 0.0f, 1.0f);
	}
}
