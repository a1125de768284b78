// A vertex shader that declares its own "MaterialBuffer": it wins over the
// pixel shader's.
cbuffer MaterialBuffer : register(b4)
{
	float4 VertexTint = float4(0.25f, 0.5f, 0.75f, 1.0f);
	float Scale = 2.0f;
};

Texture2D AlbedoTexture : register(t3);
SamplerState LinearWrap : register(s4);

struct VertexInput
{
	float4 Position : POSITION;
	float2 UV0 : TEXCOORD0;
};

struct PixelInput
{
	float4 Position : SV_Position;
	float2 UV0 : TEXCOORD0;
};

PixelInput main(VertexInput aInput)
{
	PixelInput output;
	output.Position = aInput.Position * Scale + VertexTint * AlbedoTexture.SampleLevel(LinearWrap, aInput.UV0, 0);
	output.UV0 = aInput.UV0;
	return output;
}
