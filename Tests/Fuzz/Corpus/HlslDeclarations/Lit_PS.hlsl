// Every settable and unsettable parameter type, aligned so that each one
// starts where the compiler places it. Textures at material slots, at the
// scene-colour register t11 and past the slots at t13.
cbuffer MaterialBuffer : register(b3)
{
	float4 Tint = float4(0.5f, 0.25f, 1.0f, 1.0f);
	float3 Glow = float3(1.0f, 2.0f, 3.0f);
	float Roughness = 0.75f;
	float2 Offset;
	int Mode = 2;
	bool Flag;
	float4x4 Transform;
	uint Count = 7;
};

Texture2D AlbedoTexture : register(t0);
Texture2D NormalTexture : register(t1);
Texture2D MaskTexture : register(t4);
Texture2D SceneCopy : register(t11);
Texture2D FarTexture : register(t13);
SamplerState LinearWrap : register(s4);

struct PixelInput
{
	float4 Position : SV_Position;
	float2 UV0 : TEXCOORD0;
};

float4 main(PixelInput aInput) : SV_Target
{
	float4 color = AlbedoTexture.Sample(LinearWrap, aInput.UV0) * Tint;
	color += NormalTexture.Sample(LinearWrap, aInput.UV0) * float4(Glow, Roughness);
	color += MaskTexture.Sample(LinearWrap, aInput.UV0 + Offset);
	color += SceneCopy.Sample(LinearWrap, aInput.UV0) + FarTexture.Sample(LinearWrap, aInput.UV0);
	color += mul(float4(aInput.UV0, 0.0f, 1.0f), Transform);
	return Flag ? color * (float)(Mode + Count) : color;
}
