#include "Common.hlsli"
#include "FrameBuffer.hlsli"
#include "ObjectBuffer.hlsli"
#include "MeshInput.hlsli"

// The knight's armour: the deferred default surface, plus a glow where the
// effects texture is lit (the eyes behind the visor) whose colour turns from
// GlowColor to AlertColor as AlertState goes from 0 to 1. The enemy code sets
// AlertState on each knight's own material instance.
cbuffer MaterialBuffer : register(b3)
{
	float4 AlbedoTint = float4(1.0f, 1.0f, 1.0f, 1.0f);
	float RoughnessScale = 1.0f;
	float MetalnessScale = 1.0f;
	float EmissiveStrength = 0.0f;
	float NormalStrength = 1.0f;
	float4 GlowColor = float4(0.35f, 0.6f, 1.0f, 1.0f);
	float4 AlertColor = float4(1.0f, 0.12f, 0.05f, 1.0f);
	float GlowStrength = 3.0f;
	float AlertState = 0.0f;
};

Texture2D AlbedoTexture : register(t0);
Texture2D NormalTexture : register(t1);
Texture2D MaterialTexture : register(t2);
Texture2D EffectsTexture : register(t3);

struct GBufferOutput
{
	float4 Albedo : SV_Target0;
	float4 PixelNormal : SV_Target1;
	float2 NormalMap : SV_Target2;
	float4 Material : SV_Target3;
	float4 Effects : SV_Target4;
	float4 VertexNormal : SV_Target5;
	float4 WorldPosition : SV_Target6;
};

GBufferOutput main(MeshPixelInput aInput)
{
	const float4 albedo = AlbedoTexture.Sample(TrilinearWrap, aInput.UV0) * AlbedoTint;
	const float3 normalSample = NormalTexture.Sample(TrilinearWrap, aInput.UV0).xyz * 2.0f - 1.0f;
	const float4 material = MaterialTexture.Sample(TrilinearWrap, aInput.UV0);
	const float3 glowMask = EffectsTexture.Sample(TrilinearWrap, aInput.UV0).rgb;
	const float3x3 tangentSpace = float3x3(normalize(aInput.Tangent), normalize(aInput.Binormal), normalize(aInput.Normal));
	const float3 pixelNormal = normalize(mul(normalSample * float3(NormalStrength, NormalStrength, 1.0f), tangentSpace));
	const float3 glow = glowMask * lerp(GlowColor.rgb, AlertColor.rgb, saturate(AlertState)) * GlowStrength;

	GBufferOutput output;
	output.Albedo = albedo;
	output.PixelNormal = float4(pixelNormal, 0.0f);
	output.NormalMap = normalSample.xy;
	output.Material = float4(material.r, material.g * RoughnessScale, material.b * MetalnessScale, material.a);
	output.Effects = float4(albedo.rgb * EmissiveStrength + glow, 0.0f);
	output.VertexNormal = float4(normalize(aInput.Normal), 0.0f);
	output.WorldPosition = float4(aInput.WorldPosition, asfloat(OB_ObjectId()));
	return output;
}
