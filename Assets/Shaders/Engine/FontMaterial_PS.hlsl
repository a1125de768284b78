#include "Common.hlsli"
#include "MeshInput.hlsli"

Texture2D FontAtlas : register(t0);

// Glyph coverage from the atlas's red channel times the vertex colour.
float4 main(MeshPixelInput aInput) : SV_Target
{
	const float coverage = FontAtlas.Sample(LinearClamp, aInput.UV0).r;
	return float4(aInput.Color.rgb, aInput.Color.a * coverage);
}
