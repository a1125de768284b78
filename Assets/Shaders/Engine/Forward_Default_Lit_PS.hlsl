#include "Common.hlsli"
#include "FrameBuffer.hlsli"
#include "LightBuffer.hlsli"
#include "LightBatchIndexBuffer.hlsli"
#include "MeshInput.hlsli"

cbuffer MaterialBuffer : register(b3)
{
	float4 AlbedoTint = float4(1.0f, 1.0f, 1.0f, 1.0f);
	float RoughnessScale = 1.0f;
	float MetalnessScale = 1.0f;
	float EmissiveStrength = 0.0f;
	float NormalStrength = 1.0f;
	// Each item gets its own nearest lights rather than the last batch's.
	int ShouldBeLit = 1;
};

Texture2D AlbedoTexture : register(t0);
Texture2D NormalTexture : register(t1);
Texture2D MaterialTexture : register(t2);

// Forward geometry lit by the batch's lights with a simple diffuse term.
float4 main(MeshPixelInput aInput) : SV_Target
{
	const float4 albedo = AlbedoTexture.Sample(TrilinearWrap, aInput.UV0) * AlbedoTint * aInput.Color;
	const float3 normal = normalize(aInput.Normal);
	float3 light = albedo.rgb * 0.05f;
	for (int i = 0; i < LBI_Count; ++i)
	{
		const LightData data = LB_Lights[LBI_Slot(i)];
		float3 toLight = -data.Direction;
		float attenuation = 1.0f;
		if (data.Type != 1)
		{
			toLight = data.Position - aInput.WorldPosition;
			attenuation = saturate(1.0f - length(toLight) / max(data.Radius, 1e-4f));
		}
		light += albedo.rgb * data.Color * data.Intensity * attenuation * saturate(dot(normal, normalize(toLight)));
	}
	return float4(light, albedo.a);
}
