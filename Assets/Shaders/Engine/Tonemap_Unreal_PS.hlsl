#include "FullScreen.hlsli"
#include "ToneMapInput.hlsli"

// Unreal Engine 3's filmic curve, x / (x + 0.155) * 1.019, which has the
// display gamma built in.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 color = max(SceneColor(aInput.Position, aInput.UV), 0.0f);
	return float4(saturate(color / (color + 0.155f) * 1.019f), 1.0f);
}
