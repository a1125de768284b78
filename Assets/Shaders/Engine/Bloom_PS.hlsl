#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);
Texture2D LastFrameBloom : register(t1);

// This frame's blurred bright parts mixed half and half with the last
// frame's, which steadies small bright spots that flicker from frame to
// frame. Both are read at the same size through the bilinear filter, so
// mixing them at half size before the scene reads the result is the same as
// mixing at full size.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 bloom = Source.SampleLevel(LinearClamp, aInput.UV, 0.0f).rgb;
	const float3 last = LastFrameBloom.SampleLevel(LinearClamp, aInput.UV, 0.0f).rgb;
	return float4(lerp(bloom, last, 0.5f), 1.0f);
}
