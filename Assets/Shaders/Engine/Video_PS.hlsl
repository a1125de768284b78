#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// A video frame drawn as it is.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return float4(Source.Sample(LinearClamp, aInput.UV).rgb, 1.0f);
}
