// A mesh vertex shader without a "MaterialBuffer" of its own.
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
	output.Position = aInput.Position;
	output.UV0 = aInput.UV0;
	return output;
}
