#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

#include "FrameBuffer.hlsli"

// Exponential fog by linear depth.
Texture2D DepthCopy : register(t20);

float4 main(FullScreenPixel aInput) : SV_Target
{
	const float depth = DepthCopy.Sample(PointClamp, aInput.UV).r;
	const float linearDepth = FB_NearPlane * FB_FarPlane / max(FB_FarPlane - depth * (FB_FarPlane - FB_NearPlane), 1e-4f);
	const float fog = 1.0f - exp(-linearDepth * 0.0002f);
	return float4(lerp(Source.Sample(PointClamp, aInput.UV).rgb, float3(0.6f, 0.65f, 0.7f), fog), 1.0f);
}
