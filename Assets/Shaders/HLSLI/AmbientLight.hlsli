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
#ifdef FLAT_ENVIRONMENT
	// For an environment map the renderer knows to be one colour at every
	// level and face: any lookup gives that colour, so one at a fixed place
	// (the same for every pixel, so its address and texel are worked out
	// once and stay in cache) serves for both.
	const float3 irradiance = EnvironmentMap.SampleLevel(PointClamp, float3(0.0f, 0.0f, 1.0f), 0.0f).rgb;
	const float3 prefiltered = irradiance;
#else
	// The lookups along the normal and the reflection are the two passes of
	// a loop. A map of one colour at every level and face gives that colour
	// to any lookup, so the first serves for both and the loop ends there
	// (llvmpipe leaves a loop once no pixel of a block needs another pass;
	// both sides of an if would run).
	const float3 reflected = reflect(-aToEye, aSurface.Normal);
	const int lookups = LBI_FlatEnvironment != 0 ? 1 : 2;
	float3 irradiance = float3(0.0f, 0.0f, 0.0f);
	float3 prefiltered = float3(0.0f, 0.0f, 0.0f);
	[loop]
	for (int lookup = 0; lookup < lookups; ++lookup)
	{
		const bool alongNormal = lookup == 0;
		const float3 sampled = EnvironmentMap.SampleLevel(TrilinearWrap, alongNormal ? aSurface.Normal : reflected,
			alongNormal ? maxMip : aSurface.Roughness * maxMip).rgb;
		irradiance = alongNormal ? sampled : irradiance;
		prefiltered = sampled;
	}
#endif
	const float3 diffuse = irradiance * aSurface.Albedo;
	const float2 brdf = BrdfLookup.Sample(LinearClamp, float2(nDotV, aSurface.Roughness)).rg;
	const float3 specular = prefiltered * (fresnel * brdf.x + brdf.y);
	const float occlusion = aSurface.Occlusion * AmbientOcclusion.Sample(LinearClamp, aUV).r;
	return ((1.0f - fresnel) * (1.0f - aSurface.Metalness) * diffuse + specular) * occlusion;
}
#endif
