#include "Common.hlsli"
#include "FullScreen.hlsli"

#include "FrameBuffer.hlsli"
#include "GameBuffer.hlsli"

// The death transition: the screen darkens from the edges after the player
// was hurt, and with the camera's fade.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float since = FB_TotalTime - GB_DamageTime;
	const float pulse = saturate(1.0f - since) * 0.5f;
	const float vignette = saturate(length(aInput.UV - 0.5f) * 1.4f);
	const float alpha = saturate(max(vignette * pulse, 1.0f - GB_Fade));
	return float4(lerp(float3(0.0f, 0.0f, 0.0f), float3(0.4f, 0.0f, 0.0f), pulse), alpha);
}
