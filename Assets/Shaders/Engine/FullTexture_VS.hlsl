#include "FullScreen.hlsli"

// A full-screen quad as a four-vertex triangle strip, no vertex input.
FullScreenPixel main(uint aVertexId : SV_VertexID)
{
	FullScreenPixel output;
	output.UV = float2(aVertexId & 1, aVertexId >> 1);
	output.Position = float4(output.UV.x * 2.0f - 1.0f, 1.0f - output.UV.y * 2.0f, 0.0f, 1.0f);
	return output;
}
