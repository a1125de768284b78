#include "Common.hlsli"
#include "FullScreen.hlsli"

#include "FrameBuffer.hlsli"
#include "GameBuffer.hlsli"

// The gameplay overlay, alpha-blended over the scene from the Game Buffer:
// a red edge that fades out within a second of a hit, a faint red edge while
// an enemy is alerted, a white edge flash for half a second after an
// interaction, and the camera's fade to black on top of all (fade 1: none).
// Times of 0 mean "never happened".
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float edge = saturate(length(aInput.UV - 0.5f) * 1.4f);
	const float hurt = GB_DamageTime > 0.0f ? saturate(1.0f - (FB_TotalTime - GB_DamageTime)) : 0.0f;
	const float interaction = GB_InteractionTime > 0.0f ? saturate(1.0f - (FB_TotalTime - GB_InteractionTime) * 2.0f) : 0.0f;
	const float red = edge * max(hurt * 0.8f, saturate(GB_Alerted) * 0.3f);
	const float white = edge * interaction * 0.5f;

	// The edge layer, then black over it.
	const float edgeAlpha = saturate(red + white);
	const float3 edgeColor = (float3(0.6f, 0.0f, 0.0f) * red + float3(1.0f, 1.0f, 1.0f) * white) / max(red + white, 1e-4f);
	const float fade = 1.0f - saturate(GB_Fade);
	const float alpha = 1.0f - (1.0f - edgeAlpha) * (1.0f - fade);
	return float4(edgeColor * edgeAlpha * (1.0f - fade) / max(alpha, 1e-4f), alpha);
}
