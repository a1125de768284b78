#include "ObjectBuffer.hlsli"
#include "MeshInput.hlsli"

// Text meshes: glyph quads in font units, taken straight to clip space by the
// object's matrix (the text's transform times the screen projection).
MeshPixelInput main(MeshVertexInput aInput)
{
	MeshPixelInput output;
	output.Position = mul(aInput.Position, OB_World);
	output.Color = aInput.Color;
	output.UV0 = aInput.UV0;
	output.UV1 = aInput.UV1;
	output.WorldPosition = output.Position.xyz;
	output.Normal = aInput.Normal;
	output.Tangent = aInput.Tangent;
	output.Binormal = float3(0.0f, 0.0f, 0.0f);
	return output;
}
