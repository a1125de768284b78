#include "FrameBuffer.hlsli"
#include "MeshInput.hlsli"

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
