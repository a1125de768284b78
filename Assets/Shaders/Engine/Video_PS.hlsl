#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "ObjectBuffer.hlsli"

Texture2D Source : register(t0);

// A video picture over the whole output. The picture fills the top-left part
// of its power-of-two texture; the Object Buffer's world matrix carries that
// part's width and height as (0, 0) and (1, 1). The texture is sRGB and the
// output is not: the colour is encoded again, so the picture shows as made.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float2 extent = float2(OB_World[0][0], OB_World[1][1]);
	const float3 linearColor = saturate(Source.Sample(LinearClamp, aInput.UV * extent).rgb);
	const float3 low = linearColor * 12.92f;
	const float3 high = 1.055f * pow(linearColor, 1.0f / 2.4f) - 0.055f;
	return float4(lerp(low, high, step(0.0031308f, linearColor)), 1.0f);
}
