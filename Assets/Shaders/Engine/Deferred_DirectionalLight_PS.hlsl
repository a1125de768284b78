#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "GBufferTextures.hlsli"
#include "FrameBuffer.hlsli"
#include "LightBuffer.hlsli"
#include "LightBatchIndexBuffer.hlsli"

Texture2D CascadeMap0 : register(t116);
Texture2D CascadeMap1 : register(t117);
Texture2D CascadeMap2 : register(t118);

// The batch's directional lights, added to "HDRBuffer".
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 albedo = GB_Albedo.Sample(PointClamp, aInput.UV).rgb;
	const float3 normal = GB_PixelNormal.Sample(PointClamp, aInput.UV).xyz;
	float3 result = 0.0f;
	for (int i = 0; i < LBI_Count; ++i)
	{
		const LightData light = LB_Lights[LBI_Slot(i)];
		if (light.Type == 1)
		{
			result += albedo * light.Color * light.Intensity * saturate(dot(normal, -light.Direction));
		}
	}
	return float4(result, 1.0f);
}
