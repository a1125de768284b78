#ifndef COMMON_HLSLI
#define COMMON_HLSLI
// Samplers bound for the whole frame (s0 to s8) and the frame-wide textures.
SamplerState TrilinearWrap : register(s0);
SamplerState TrilinearClamp : register(s1);
SamplerState PointWrap : register(s2);
SamplerState PointClamp : register(s3);
SamplerState LinearWrap : register(s4);
SamplerState LinearClamp : register(s5);
SamplerComparisonState ShadowSampler : register(s6);
SamplerState LinearPointWrap : register(s7);
SamplerState LinearPointClamp : register(s8);

static const float PI = 3.14159265f;

float Luminance(float3 aColor) { return dot(aColor, float3(0.2126f, 0.7152f, 0.0722f)); }
#endif

#ifndef FULL_SCREEN_HLSLI
#define FULL_SCREEN_HLSLI
// What "FullTexture_VS" hands the full-screen pixel shaders.
struct FullScreenPixel
{
	float4 Position : SV_Position;
	float2 UV : TEXCOORD0;
};
#endif

#ifndef FRAME_BUFFER_HLSLI
#define FRAME_BUFFER_HLSLI
// "Frame Buffer", 176 bytes at b0: the camera of the pass. Matrices are
// written row by row for row vectors (a point times the matrix).
cbuffer FrameBuffer : register(b0)
{
	row_major float4x4 FB_View;
	row_major float4x4 FB_Projection;
	float3 FB_CameraPosition;
	float FB_TotalTime;
	float FB_DeltaTime;
	int FB_ShadowLightSlot;
	int2 FB_ClientSize;
	int2 FB_BackBufferSize;
	float FB_NearPlane;
	float FB_FarPlane;
};
#endif

#ifndef POST_PROCESS_BUFFER_HLSLI
#define POST_PROCESS_BUFFER_HLSLI
// "PostProcess Buffer", 304 bytes at b6: the SSAO kernel, the projection
// into texture space and four parameters.
cbuffer PostProcessBuffer : register(b6)
{
	float4 PP_Kernel[14];
	row_major float4x4 PP_ProjectionToTexture;
	float4 PP_Params;
};
#endif

#ifndef GBUFFER_TEXTURES_HLSLI
#define GBUFFER_TEXTURES_HLSLI
// The G-buffer as the lighting passes read it (t0 to t6), ambient occlusion
// at t7, the environment and BRDF lookup for the whole frame.
Texture2D GB_Albedo : register(t0);
Texture2D GB_PixelNormal : register(t1);
Texture2D GB_NormalMap : register(t2);
Texture2D GB_Material : register(t3);
Texture2D GB_Effects : register(t4);
Texture2D GB_VertexNormal : register(t5);
Texture2D GB_WorldPosition : register(t6);
Texture2D AmbientOcclusion : register(t7);
TextureCube EnvironmentMap : register(t98);
Texture2D BrdfLookup : register(t99);
#endif


// Screen-space ambient occlusion with the 14-direction kernel, rotated per
// pixel by the blue-noise texture (bound at t7 during this pass). It works in
// view space (the kernel arrives rotated into it) and rebuilds positions from
// the scene's depth copy: one float a sample instead of a world position, and
// no matrix per sample. Distances and angles are those of world space. What
// does not change across the samples is worked out once, leaving a sample
// with few divisions.
Texture2D BlueNoise : register(t7);
Texture2D SceneDepth : register(t20);

float4 main(FullScreenPixel aInput) : SV_Target
{
	float2 size = 0.0f;
	SceneDepth.GetDimensions(size.x, size.y);
	const float2 lastTexel = size - 1.0f;
	// The full-size pixel a point sample at this pixel's centre picks.
	const int2 centre = int2(clamp(aInput.UV * size, 0.0f, lastTexel));
	const float depth = SceneDepth.Load(int3(centre, 0)).r;
	// Where nothing was drawn nothing occludes.
	if (depth >= 1.0f)
		return float4(1.0f, 1.0f, 1.0f, 1.0f);

	// A texel at a depth-buffer depth lies at view depth z = scale / (depth -
	// offset), on the ray (texel * rayStep + rayOrigin, 1) scaled by z.
	const float depthScale = FB_Projection[3][2];
	const float depthOffset = FB_Projection[2][2];
	const float2 rayStep = float2(2.0f / (size.x * FB_Projection[0][0]), -2.0f / (size.y * FB_Projection[1][1]));
	const float2 rayOrigin = float2(-1.0f / FB_Projection[0][0], 1.0f / FB_Projection[1][1]) + 0.5f * rayStep;
	// And a view-space point projects to the texel toTexel * xy / z + size / 2.
	const float2 toTexel = float2(0.5f * FB_Projection[0][0], -0.5f * FB_Projection[1][1]) * size;
	const float2 middle = 0.5f * size;

	const float centreZ = depthScale / (depth - depthOffset);
	const float3 position = float3((float2(centre) * rayStep + rayOrigin) * centreZ, centreZ);
	const float3 normal = mul(GB_VertexNormal.Load(int3(centre, 0)).xyz, (float3x3)FB_View);
	const float3 noise = mul(normalize(BlueNoise.Sample(PointWrap, aInput.Position.xy / 128.0f).xyz * 2.0f - 1.0f), (float3x3)FB_View);
	const float radius = 30.0f;
	const float inverseReach = 1.0f / (radius * 2.0f);
	float occlusion = 0.0f;
	[unroll]
	for (int i = 0; i < 14; ++i)
	{
		float3 direction = reflect(PP_Kernel[i].xyz, noise);
		direction *= sign(dot(direction, normal));
		const float3 target = position + direction * radius;
		const float2 occluderTexel = floor(clamp(target.xy * (1.0f / target.z) * toTexel + middle, 0.0f, lastTexel));
		const float occluderZ = depthScale / (SceneDepth.Load(int3(int2(occluderTexel), 0)).r - depthOffset);
		const float3 toOccluder = float3((occluderTexel * rayStep + rayOrigin) * occluderZ, occluderZ) - position;
		const float distance = length(toOccluder);
		occlusion += saturate(dot(normal, toOccluder) / max(distance, 1e-4f) - 0.1f) * saturate(1.0f - distance * inverseReach);
	}
	return float4((1.0f - occlusion / 14.0f).xxx, 1.0f);
}
