#ifndef GBUFFER_SURFACE_HLSLI
#define GBUFFER_SURFACE_HLSLI
#include "GBufferTextures.hlsli"
#include "PBR.hlsli"

// The G-buffer as the deferred materials pack it: albedo (alpha 1 where
// geometry was drawn), the shaded normal, material (r ambient occlusion,
// g roughness, b metalness), emissive colour, the vertex normal and the world
// position (w: object id). A pixel without geometry keeps the cleared zeros.
bool ReadSurface(float2 aUV, out Surface aSurface)
{
	const float4 albedo = GB_Albedo.Sample(PointClamp, aUV);
	const float4 material = GB_Material.Sample(PointClamp, aUV);
	aSurface.Albedo = albedo.rgb;
	aSurface.Normal = normalize(GB_PixelNormal.Sample(PointClamp, aUV).xyz + 1e-6f);
	aSurface.Position = GB_WorldPosition.Sample(PointClamp, aUV).xyz;
	aSurface.Occlusion = material.r;
	aSurface.Roughness = clamp(material.g, 0.04f, 1.0f);
	aSurface.Metalness = material.b;
	return albedo.a > 0.0f;
}
#endif
