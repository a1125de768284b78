#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"

// Ambient light from the environment map, darkened by ambient occlusion.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float4 albedo = GB_Albedo.Sample(PointClamp, aInput.UV);
	const float3 normal = GB_PixelNormal.Sample(PointClamp, aInput.UV).xyz;
	const float occlusion = AmbientOcclusion.Sample(LinearClamp, aInput.UV).r;
	const float3 ambient = EnvironmentMap.SampleLevel(TrilinearWrap, normal, 6).rgb;
	return float4(albedo.rgb * ambient * occlusion, 1.0f);
}
