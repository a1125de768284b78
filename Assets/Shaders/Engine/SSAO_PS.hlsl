#include "Common.hlsli"
#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "PostProcessBuffer.hlsli"
#include "GBufferTextures.hlsli"

// Screen-space ambient occlusion with the 14-direction kernel, rotated per
// pixel by the blue-noise texture (bound at t7 during this pass).
Texture2D BlueNoise : register(t7);

float4 main(FullScreenPixel aInput) : SV_Target
{
	const float3 position = GB_WorldPosition.Sample(PointClamp, aInput.UV).xyz;
	const float3 normal = GB_VertexNormal.Sample(PointClamp, aInput.UV).xyz;
	const float3 noise = normalize(BlueNoise.Sample(PointWrap, aInput.Position.xy / 128.0f).xyz * 2.0f - 1.0f);
	const float radius = 30.0f;
	float occlusion = 0.0f;
	for (int i = 0; i < 14; ++i)
	{
		float3 direction = reflect(PP_Kernel[i].xyz, noise);
		direction *= sign(dot(direction, normal));
		const float4 sampleClip = mul(mul(float4(position + direction * radius, 1.0f), FB_View), PP_ProjectionToTexture);
		const float2 sampleUV = sampleClip.xy / sampleClip.w;
		const float3 occluder = GB_WorldPosition.Sample(PointClamp, sampleUV).xyz;
		const float3 toOccluder = occluder - position;
		const float distance = length(toOccluder);
		occlusion += saturate(dot(normal, toOccluder / max(distance, 1e-4f)) - 0.1f) * saturate(1.0f - distance / (radius * 2.0f));
	}
	return float4((1.0f - occlusion / 14.0f).xxx, 1.0f);
}
