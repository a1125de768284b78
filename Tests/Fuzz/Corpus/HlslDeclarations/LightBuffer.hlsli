#ifndef LIGHT_BUFFER_HLSLI
#define LIGHT_BUFFER_HLSLI
// "Light Buffer", 15360 bytes at b4: 60 LightData records of 256 bytes.
struct LightData
{
	float3 Color;
	float Intensity;
	float3 Position;
	int Type; // 1 directional, 2 point, 4 spot
	float3 Direction;
	float InnerAngle;
	float OuterAngle;
	float Radius;
	int CastsShadows;
	int Reserved;
	row_major float4x4 Projection;
	row_major float4x4 View;
	row_major float4x4 ShadowMatrix;
};

cbuffer LightBuffer : register(b4)
{
	LightData LB_Lights[60];
};
#endif
