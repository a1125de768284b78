// A second pixel shader with a layout of its own, for reloads and for the
// rule that the vertex stage's "MaterialBuffer" wins.
cbuffer MaterialBuffer : register(b5)
{
	float Strength = 4.0f;
	float3 Direction = float3(0.0f, 1.0f, 0.0f);
};

Texture2D DetailTexture : register(t2);
SamplerState LinearWrap : register(s4);

struct PixelInput
{
	float4 Position : SV_Position;
	float2 UV0 : TEXCOORD0;
};

float4 main(PixelInput aInput) : SV_Target
{
	return DetailTexture.Sample(LinearWrap, aInput.UV0) * float4(Direction, Strength);
}
