#ifndef MESH_INPUT_HLSLI
#define MESH_INPUT_HLSLI
// The mesh input layout: the 104-byte vertex in slot 0 and the per-instance
// world matrix rows in slot 1.
struct MeshVertexInput
{
	float4 Position : POSITION;
	float4 Color : COLOR0;
	uint4 JointIds : JOINTIDS;
	float4 SkinWeights : SKINWEIGHTS;
	float2 UV0 : TEXCOORD0;
	float2 UV1 : TEXCOORD1;
	float3 Normal : NORMAL;
	float3 Tangent : TANGENT;
	float4 Instance0 : INSTANCEXF0;
	float4 Instance1 : INSTANCEXF1;
	float4 Instance2 : INSTANCEXF2;
	float4 Instance3 : INSTANCEXF3;
};

// What the mesh vertex shaders hand the material pixel shaders.
struct MeshPixelInput
{
	float4 Position : SV_Position;
	float4 Color : COLOR0;
	float2 UV0 : TEXCOORD0;
	float2 UV1 : TEXCOORD1;
	float3 WorldPosition : TEXCOORD2;
	float3 Normal : NORMAL;
	float3 Tangent : TANGENT;
	float3 Binormal : BINORMAL;
};
#endif
