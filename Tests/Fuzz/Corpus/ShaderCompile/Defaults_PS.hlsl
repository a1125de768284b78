cbuffer MaterialBuffer : register(b3)
{
	static float Scale2 = 0.25;
	float4 Color = float4(1.0f, 0.5, -0.25, 1);
	float Scale = 2.5;
	int Count = -3;
	uint Mask = 0xF0u;
	bool Enabled = true;
	float3 NoDefault;
	float2 Constructed = { 3, 4 };
	float4x4 Matrix = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	row_major float3x4 Rows = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
	float4 Table[2] = { float4(1, 2, 3, 4), float4(5, 6, 7, 8) };
};
Texture2D Layers[2] : register(t0);
SamplerState Point : register(s0);
struct Inner { uint2 ids : TEXCOORD3; int flags : TEXCOORD4; };
struct PSIn { float4 pos : SV_Position; Inner inner; float2 uv : TEXCOORD0; };
float4 main(PSIn i, uint coverage : SV_Coverage) : SV_Target
{
	float4 sum = 0;
	for (int l = 0; l < 2; ++l)
	{
		Texture2D layer = Layers[l];
		for (int x = -1; x <= 1; ++x)
			sum += layer.Sample(Point, i.uv, int2(x, 0));
	}
	return mul(sum, Matrix) * Color * Scale * Scale2 + Count + Mask + Enabled + NoDefault.x + Constructed.x + Table[1] + Rows[0] + coverage + i.inner.flags;
}
