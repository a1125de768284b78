#include "Common.hlsli"
#include "FrameBuffer.hlsli"
#include "ObjectBuffer.hlsli"
#include "MeshInput.hlsli"

cbuffer MaterialBuffer : register(b3)
{
	float4 AlbedoTint = float4(1.0f, 1.0f, 1.0f, 1.0f);
	float RoughnessScale = 1.0f;
	float MetalnessScale = 1.0f;
	float EmissiveStrength = 0.0f;
	float NormalStrength = 1.0f;
};

Texture2D AlbedoTexture : register(t0);
Texture2D NormalTexture : register(t1);
Texture2D MaterialTexture : register(t2);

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

// Fills the seven G-buffer targets: albedo with alpha 1 where geometry is,
// the normal-mapped and vertex normals, the material's ambient occlusion,
// roughness and metalness, the emissive colour, and the world position with
// the object id.
GBufferOutput main(MeshPixelInput aInput)
{
	const float3 albedo = AlbedoTexture.Sample(TrilinearWrap, aInput.UV0).rgb * AlbedoTint.rgb;
	const float3 normalSample = NormalTexture.Sample(TrilinearWrap, aInput.UV0).xyz * 2.0f - 1.0f;
	const float4 material = MaterialTexture.Sample(TrilinearWrap, aInput.UV0);
	const float3 vertexNormal = normalize(aInput.Normal);
	const float3x3 tangentSpace = float3x3(normalize(aInput.Tangent + 1e-6f), normalize(aInput.Binormal + 1e-6f), vertexNormal);
	const float3 pixelNormal = normalize(mul(normalSample * float3(NormalStrength, NormalStrength, 1.0f), tangentSpace));

	GBufferOutput output;
	output.Albedo = float4(albedo, 1.0f);
	output.PixelNormal = float4(pixelNormal, 0.0f);
	output.NormalMap = normalSample.xy;
	output.Material = float4(material.r, saturate(material.g * RoughnessScale), saturate(material.b * MetalnessScale), 1.0f);
	output.Effects = float4(albedo * EmissiveStrength, 0.0f);
	output.VertexNormal = float4(vertexNormal, 0.0f);
	output.WorldPosition = float4(aInput.WorldPosition, asfloat(OB_ObjectId()));
	return output;
}
