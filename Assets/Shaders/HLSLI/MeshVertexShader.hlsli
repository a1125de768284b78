#ifndef MESH_VERTEX_SHADER_HLSLI
#define MESH_VERTEX_SHADER_HLSLI
#include "FrameBuffer.hlsli"
#include "ObjectBuffer.hlsli"
#include "AnimationBuffer.hlsli"
#include "MeshInput.hlsli"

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
