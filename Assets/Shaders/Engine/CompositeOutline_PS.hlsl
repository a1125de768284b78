#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Lays an outline mask (t1) over the scene (t0).
Texture2D Outline : register(t1);

float4 main(FullScreenPixel aInput) : SV_Target
{
	const float4 outline = Outline.Sample(LinearClamp, aInput.UV);
	return float4(lerp(Source.Sample(PointClamp, aInput.UV).rgb, outline.rgb, outline.a), 1.0f);
}
