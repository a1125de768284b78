#include "FrameBuffer.hlsli"
#include "ObjectBuffer.hlsli"
#include "MeshInput.hlsli"

// Text meshes: glyph quads in the object's space, coloured per vertex.
MeshPixelInput main(MeshVertexInput aInput)
{
	const float4 worldPosition = mul(aInput.Position, OB_World);
	MeshPixelInput output;
	output.Position = mul(mul(worldPosition, FB_View), FB_Projection);
	output.Color = aInput.Color;
	output.UV0 = aInput.UV0;
	output.UV1 = aInput.UV1;
	output.WorldPosition = worldPosition.xyz;
	output.Normal = aInput.Normal;
	output.Tangent = aInput.Tangent;
	output.Binormal = float3(0.0f, 0.0f, 0.0f);
	return output;
}
