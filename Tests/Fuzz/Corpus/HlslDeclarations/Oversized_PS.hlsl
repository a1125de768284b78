// A "MaterialBuffer" of 144 bytes: more than the 128-byte parameter block.
cbuffer MaterialBuffer : register(b3)
{
	float4x4 First;
	float4x4 Second;
	float4 Last;
};

float4 main(float4 aPosition : SV_Position) : SV_Target
{
	return mul(aPosition, First) + mul(aPosition, Second) + Last;
}
