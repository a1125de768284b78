#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Luminance of the scene colour, above a threshold, for bloom.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = Source.Sample(LinearClamp, aInput.UV).rgb;
	return float4(color * saturate(Luminance(color) - 1.0f), 1.0f);
}
