#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "GBufferSurface.hlsli"

// Ambient light from the environment map: diffuse from a blurry mip along
// the normal, specular from the mip that matches the roughness along the
// reflection, scaled by the BRDF lookup. Darkened by the material's and the
// screen-space ambient occlusion. Pixels without geometry keep the sky.
float4 main(FullScreenPixel aInput) : SV_Target
{
	Surface surface;
	if (!ReadSurface(aInput.UV, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	const float nDotV = max(dot(surface.Normal, toEye), 1e-4f);
	uint width, height, mips;
	EnvironmentMap.GetDimensions(0, width, height, mips);
	const float maxMip = float(mips) - 1.0f;

	const float3 fresnel = FresnelSchlickRoughness(nDotV, SurfaceF0(surface), surface.Roughness);
	const float3 diffuse = EnvironmentMap.SampleLevel(TrilinearWrap, surface.Normal, maxMip).rgb * surface.Albedo;
	const float3 reflected = reflect(-toEye, surface.Normal);
	const float3 prefiltered = EnvironmentMap.SampleLevel(TrilinearWrap, reflected, surface.Roughness * maxMip).rgb;
	const float2 brdf = BrdfLookup.Sample(LinearClamp, float2(nDotV, surface.Roughness)).rg;
	const float3 specular = prefiltered * (fresnel * brdf.x + brdf.y);
	const float occlusion = surface.Occlusion * AmbientOcclusion.Sample(LinearClamp, aInput.UV).r;
	const float3 ambient = ((1.0f - fresnel) * (1.0f - surface.Metalness) * diffuse + specular) * occlusion;
	return float4(ambient, 1.0f);
}
