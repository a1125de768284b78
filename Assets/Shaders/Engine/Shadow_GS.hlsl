#include "LightBuffer.hlsli"
#include "FrameBuffer.hlsli"
#include "MeshInput.hlsli"

struct ShadowVertex
{
	float4 Position : SV_Position;
	uint Face : SV_RenderTargetArrayIndex;
};

// Point-light shadows: each triangle into all six faces of the cube map in
// one pass. Face views turn the light's view towards +X, -X, +Y, -Y, +Z, -Z.
[maxvertexcount(18)]
void main(triangle MeshPixelInput aInput[3], inout TriangleStream<ShadowVertex> aStream)
{
	const LightData light = LB_Lights[FB_ShadowLightSlot];
	const float3x3 faces[6] = {
		float3x3(0, 0, -1, 0, 1, 0, 1, 0, 0), float3x3(0, 0, 1, 0, 1, 0, -1, 0, 0),
		float3x3(1, 0, 0, 0, 0, -1, 0, 1, 0), float3x3(1, 0, 0, 0, 0, 1, 0, -1, 0),
		float3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), float3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1) };
	for (uint face = 0; face < 6; ++face)
	{
		for (uint v = 0; v < 3; ++v)
		{
			const float3 fromLight = aInput[v].WorldPosition - light.Position;
			ShadowVertex output;
			output.Position = mul(float4(mul(fromLight, faces[face]), 1.0f), light.Projection);
			output.Face = face;
			aStream.Append(output);
		}
		aStream.RestartStrip();
	}
}
