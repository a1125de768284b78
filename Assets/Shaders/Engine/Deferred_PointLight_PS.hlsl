#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"
#include "FrameBuffer.hlsli"
#include "LightBuffer.hlsli"
#include "LightBatchIndexBuffer.hlsli"

TextureCube PointShadowMap0 : register(t108);

// The batch's point lights with linear falloff to their radius.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 albedo = GB_Albedo.Sample(PointClamp, aInput.UV).rgb;
	const float3 normal = GB_PixelNormal.Sample(PointClamp, aInput.UV).xyz;
	const float3 position = GB_WorldPosition.Sample(PointClamp, aInput.UV).xyz;
	float3 result = 0.0f;
	for (int i = 0; i < LBI_Count; ++i)
	{
		const LightData light = LB_Lights[LBI_Slot(i)];
		if (light.Type == 2)
		{
			const float3 toLight = light.Position - position;
			const float falloff = saturate(1.0f - length(toLight) / max(light.Radius, 1e-4f));
			result += albedo * light.Color * light.Intensity * falloff * saturate(dot(normal, normalize(toLight)));
		}
	}
	return float4(result, 1.0f);
}
