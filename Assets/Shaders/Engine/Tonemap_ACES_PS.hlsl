#include "FullScreen.hlsli"
#include "ToneMapInput.hlsli"

// The ACES filmic curve as fitted by Narkowicz (2015); the back buffer is
// not sRGB, so the result is gamma-encoded here.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = max(SceneColor(aInput.Position, aInput.UV), 0.0f);
	const float3 mapped = saturate((color * (2.51f * color + 0.03f)) / (color * (2.43f * color + 0.59f) + 0.14f));
	return float4(pow(mapped, 1.0f / 2.2f), 1.0f);
}
