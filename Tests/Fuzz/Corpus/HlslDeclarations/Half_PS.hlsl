// A parameter of a type the engine has no value type for.
cbuffer MaterialBuffer : register(b3)
{
	float3x3 Basis;
	float Scale;
};

float4 main(float4 aPosition : SV_Position) : SV_Target
{
	return float4(mul(aPosition.xyz, Basis) * Scale, 1.0f);
}
