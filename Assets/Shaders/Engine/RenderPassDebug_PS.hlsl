#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"
#include "RenderPassDebugBuffer.hlsli"

// The lit scene, bound during the debug pass.
Texture2D LitScene : register(t8);

// The debug views, one G-buffer channel (or the ambient occlusion) each:
// 1 albedo, 2 roughness, 3 metalness, 4 the material's ambient occlusion,
// 5 the lit scene with the directional light's shadows, 6 the normal map's
// tangent-space normal, 7 the world-space normal, 8 emissive colour, 9 SSAO.
// Normals are shown as n * 0.5 + 0.5.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float2 uv = aInput.UV;
	const float4 material = GB_Material.Sample(PointClamp, uv);
	float3 color = float3(0.0f, 0.0f, 0.0f);
	switch (RPD_View)
	{
	case 1: color = GB_Albedo.Sample(PointClamp, uv).rgb; break;
	case 2: color = material.ggg; break;
	case 3: color = material.bbb; break;
	case 4: color = material.rrr; break;
	case 5: color = saturate(LitScene.Sample(PointClamp, uv).rgb); break;
	case 6:
	{
		const float2 xy = GB_NormalMap.Sample(PointClamp, uv).xy;
		color = float3(xy, sqrt(saturate(1.0f - dot(xy, xy)))) * 0.5f + 0.5f;
		break;
	}
	case 7: color = GB_PixelNormal.Sample(PointClamp, uv).xyz * 0.5f + 0.5f; break;
	case 8: color = GB_Effects.Sample(PointClamp, uv).rgb; break;
	case 9: color = AmbientOcclusion.Sample(PointClamp, uv).rrr; break;
	default: break;
	}
	return float4(color, 1.0f);
}
