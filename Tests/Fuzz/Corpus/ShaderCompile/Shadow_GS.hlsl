#ifndef FRAME_BUFFER_HLSLI
#define FRAME_BUFFER_HLSLI
// "Frame Buffer", 176 bytes at b0: the camera of the pass. Matrices are
// written row by row for row vectors (a point times the matrix).
cbuffer FrameBuffer : register(b0)
{
	row_major float4x4 FB_View;
	row_major float4x4 FB_Projection;
	float3 FB_CameraPosition;
	float FB_TotalTime;
	float FB_DeltaTime;
	int FB_ShadowLightSlot;
	int2 FB_ClientSize;
	int2 FB_BackBufferSize;
	float FB_NearPlane;
	float FB_FarPlane;
};
#endif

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


struct ShadowVertex
{
	float4 Position : SV_Position;
	uint Face : SV_RenderTargetArrayIndex;
};

// Point-light shadows: each triangle into all six faces of the cube map in
// one pass. The Frame Buffer holds the light's view and its 90-degree
// projection; each face turns the light's space so that the face's axis
// (+X, -X, +Y, -Y, +Z, -Z, the cube map's slice order) looks along z, with
// the cube map's own orientation of that face's texels.
[maxvertexcount(18)]
void main(triangle MeshPixelInput aInput[3], inout TriangleStream<ShadowVertex> aStream)
{
	const float3x3 faces[6] = {
		float3x3(0, 0, 1, 0, 1, 0, -1, 0, 0), float3x3(0, 0, -1, 0, 1, 0, 1, 0, 0),
		float3x3(1, 0, 0, 0, 0, 1, 0, -1, 0), float3x3(1, 0, 0, 0, 0, -1, 0, 1, 0),
		float3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), float3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1) };
	for (uint face = 0; face < 6; ++face)
	{
		for (uint v = 0; v < 3; ++v)
		{
			const float3 fromLight = mul(float4(aInput[v].WorldPosition, 1.0f), FB_View).xyz;
			ShadowVertex output;
			output.Position = mul(float4(mul(fromLight, faces[face]), 1.0f), FB_Projection);
			output.Face = face;
			aStream.Append(output);
		}
		aStream.RestartStrip();
	}
}
