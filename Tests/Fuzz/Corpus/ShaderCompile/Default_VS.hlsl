#ifndef MESH_VERTEX_SHADER_HLSLI
#define MESH_VERTEX_SHADER_HLSLI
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

#ifndef OBJECT_BUFFER_HLSLI
#define OBJECT_BUFFER_HLSLI
// "Object Buffer", 176 bytes at b1. The integer fields share registers with
// the bounds, so they are declared as floats and read with asint.
cbuffer ObjectBuffer : register(b1)
{
	row_major float4x4 OB_World;
	row_major float4x4 OB_NormalMatrix;
	float4 OB_SkinnedAndBoundsMin; // x: skinned flag (int), yzw: bounds minimum
	float4 OB_BoundsMaxAndObjectId; // xyz: bounds maximum, w: object id (int)
	float4 OB_MaterialIndexAndPad;  // x: sub-mesh material index (int)
};

bool OB_IsSkinned() { return asint(OB_SkinnedAndBoundsMin.x) != 0; }
int OB_ObjectId() { return asint(OB_BoundsMaxAndObjectId.w); }
int OB_MaterialIndex() { return asint(OB_MaterialIndexAndPad.x); }
#endif

#ifndef ANIMATION_BUFFER_HLSLI
#define ANIMATION_BUFFER_HLSLI
// "Animation Buffer", 8192 bytes at b2: 128 skinning matrices.
cbuffer AnimationBuffer : register(b2)
{
	row_major float4x4 AB_Bones[128];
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


// Mesh vertices to world and clip space; skinned by the bones when the
// object is animated, placed by the instance matrix when drawn instanced.
// The vertex shaders that draw meshes share it.
MeshPixelInput TransformMeshVertex(MeshVertexInput aInput)
{
	float4 position = aInput.Position;
	float3 normal = aInput.Normal;
	float3 tangent = aInput.Tangent;
	if (OB_IsSkinned())
	{
		// Started from the first bone: the compiler turned (float4x4)0 into
		// whatever its scratch memory held, at times infinity.
		float4x4 skin = AB_Bones[aInput.JointIds[0]] * aInput.SkinWeights[0];
		for (int i = 1; i < 4; ++i)
		{
			skin += AB_Bones[aInput.JointIds[i]] * aInput.SkinWeights[i];
		}
		position = mul(position, skin);
		normal = mul(normal, (float3x3)skin);
		tangent = mul(tangent, (float3x3)skin);
	}
	float4x4 instance = float4x4(aInput.Instance0, aInput.Instance1, aInput.Instance2, aInput.Instance3);
	// An unbound instance slot reads zeros: the object's world matrix applies.
	const bool instanced = any(aInput.Instance3 != 0.0f);
	const float4x4 world = instanced ? instance : OB_World;
	const float4 worldPosition = mul(position, world);

	MeshPixelInput output;
	output.Position = mul(mul(worldPosition, FB_View), FB_Projection);
	output.Color = aInput.Color;
	output.UV0 = aInput.UV0;
	output.UV1 = aInput.UV1;
	output.WorldPosition = worldPosition.xyz;
	output.Normal = normalize(mul(normal, (float3x3)world) + 1e-6f);
	output.Tangent = normalize(mul(tangent, (float3x3)world) + 1e-6f);
	output.Binormal = cross(output.Normal, output.Tangent);
	return output;
}
#endif


// The default materials' vertex shader.
MeshPixelInput main(MeshVertexInput aInput)
{
	return TransformMeshVertex(aInput);
}
