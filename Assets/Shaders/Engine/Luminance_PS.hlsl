#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Bright pass for bloom: only colour whose luminance passes 1 (brighter than
// the display's white) goes on, fading in over one unit above it.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(LinearClamp, aInput.UV).rgb;
	return float4(color * saturate(Luminance(color) - 1.0f), 1.0f);
}
