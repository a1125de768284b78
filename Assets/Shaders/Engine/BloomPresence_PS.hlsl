#include "FullScreen.hlsli"

// This frame's bright parts and the last frame's blurred bloom, both at a
// quarter of the scene's size.
Texture2D Bright : register(t0);
Texture2D LastBloom : register(t1);

// Drawn under an occlusion query: a pixel passes where either has colour, so
// no sample passing means this frame's bloom is black everywhere.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const int3 at = int3(aInput.Position.xy, 0);
	if (all(Bright.Load(at).rgb == 0.0f) && all(LastBloom.Load(at).rgb == 0.0f))
		discard;
	return 1.0f;
}
