#ifndef AMBIENT_LIGHT_HLSLI
#define AMBIENT_LIGHT_HLSLI
#include "GBufferSurface.hlsli"
#include "LightBatchIndexBuffer.hlsli"

// Ambient light from the environment map: diffuse from a blurry mip along
// the normal, specular from the mip that matches the roughness along the
// reflection, scaled by the BRDF lookup. Darkened by the material's and the
// screen-space ambient occlusion (at aUV).
float3 AmbientLight(Surface aSurface, float3 aToEye, float2 aUV)
{
	const float nDotV = max(dot(aSurface.Normal, aToEye), 1e-4f);
	uint width, height, mips;
	EnvironmentMap.GetDimensions(0, width, height, mips);
	const float maxMip = float(mips) - 1.0f;

	const float3 fresnel = FresnelSchlickRoughness(nDotV, SurfaceF0(aSurface), aSurface.Roughness);
	// A map of one colour at every level and face gives that colour to any
	// lookup, such as one at a fixed place. The lookups are the passes of a
	// loop: that one, then along the normal and the reflection, which a flat
	// map leaves out (llvmpipe runs a loop's first pass for a block of pixels
	// and leaves the loop once no pixel needs another; both sides of an if
	// would run).
	const float3 reflected = reflect(-aToEye, aSurface.Normal);
	const int lookups = LBI_FlatEnvironment != 0 ? 1 : 3;
	float3 irradiance = float3(0.0f, 0.0f, 0.0f);
	float3 prefiltered = float3(0.0f, 0.0f, 0.0f);
	[loop]
	for (int lookup = 0; lookup < lookups; ++lookup)
	{
		const float3 direction = lookup == 0 ? float3(0.0f, 0.0f, 1.0f) : (lookup == 1 ? aSurface.Normal : reflected);
		const float level = lookup == 0 ? 0.0f : (lookup == 1 ? maxMip : aSurface.Roughness * maxMip);
		const float3 sampled = EnvironmentMap.SampleLevel(TrilinearWrap, direction, level).rgb;
		irradiance = lookup == 2 ? irradiance : sampled;
		prefiltered = lookup == 1 ? prefiltered : sampled;
	}
	const float3 diffuse = irradiance * aSurface.Albedo;
	const float2 brdf = BrdfLookup.Sample(LinearClamp, float2(nDotV, aSurface.Roughness)).rg;
	const float3 specular = prefiltered * (fresnel * brdf.x + brdf.y);
	const float occlusion = aSurface.Occlusion * AmbientOcclusion.Sample(LinearClamp, aUV).r;
	return ((1.0f - fresnel) * (1.0f - aSurface.Metalness) * diffuse + specular) * occlusion;
}
#endif
