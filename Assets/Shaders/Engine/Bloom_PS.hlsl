#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// The blurred bright parts, added onto the scene.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return float4(Source.Sample(LinearClamp, aInput.UV).rgb, 1.0f);
}
