#ifndef GBUFFER_SURFACE_HLSLI
#define GBUFFER_SURFACE_HLSLI
#include "GBufferTextures.hlsli"
#include "PBR.hlsli"

// The G-buffer as the deferred materials pack it: albedo (alpha 1 where
// geometry was drawn), the shaded normal, material (r ambient occlusion,
// g roughness, b metalness), emissive colour, the vertex normal and the world
// position (w: object id). A pixel without geometry keeps the cleared zeros.
// Read at a full-screen pass's pixel (its SV_Position) on a target of the
// G-buffer's size: the pixel's own texels, loaded without a sampler's work.
bool ReadSurfaceAt(float4 aPixel, out Surface aSurface)
{
	const int3 texel = int3(aPixel.xy, 0);
	const float4 albedo = GB_Albedo.Load(texel);
	const float4 material = GB_Material.Load(texel);
	aSurface.Albedo = albedo.rgb;
	aSurface.Normal = normalize(GB_PixelNormal.Load(texel).xyz + 1e-6f);
	aSurface.Position = GB_WorldPosition.Load(texel).xyz;
	aSurface.Occlusion = material.r;
	aSurface.Roughness = clamp(material.g, 0.04f, 1.0f);
	aSurface.Metalness = material.b;
	return albedo.a > 0.0f;
}
#endif
