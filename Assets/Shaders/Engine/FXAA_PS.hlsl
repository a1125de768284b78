#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// FXAA in its short console form: the luma of the four diagonal neighbours
// gives the direction along the edge; two taps along it (and two more
// farther out, kept unless they overshoot the local luma range) blend the
// stair steps of aliased edges. Straight edges along x or y stay as they are.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float ReduceMin = 1.0f / 128.0f;
	const float ReduceMul = 1.0f / 8.0f;
	const float SpanMax = 8.0f;

	int width = 0;
	int height = 0;
	Source.GetDimensions(width, height);
	const int2 last = int2(width, height) - 1;
	const int2 at = int2(aInput.Position.xy);
	const float lumaNW = Luminance(Source.Load(int3(clamp(at + int2(-1, -1), 0, last), 0)).rgb);
	const float lumaNE = Luminance(Source.Load(int3(clamp(at + int2(1, -1), 0, last), 0)).rgb);
	const float lumaSW = Luminance(Source.Load(int3(clamp(at + int2(-1, 1), 0, last), 0)).rgb);
	const float lumaSE = Luminance(Source.Load(int3(clamp(at + int2(1, 1), 0, last), 0)).rgb);

	// Perpendicular to the luma gradient, scaled so the shorter axis is one texel.
	float2 direction = float2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
	const float3 center = Source.Load(int3(at, 0)).rgb;
	const float lumaM = Luminance(center);
	const float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
	const float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
	const float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25f * ReduceMul, ReduceMin);
	const float scale = 1.0f / (min(abs(direction.x), abs(direction.y)) + reduce);
	direction = clamp(direction * scale, -SpanMax, SpanMax) / float2(width, height);

	// The four taps along the direction, one per pass of a loop that runs
	// once where there is no direction (flat areas such as the sky): there all
	// four land on the pixel's own spot and the blend is that one tap, and a
	// block of such pixels leaves the loop after the first.
	const float2 uv = aInput.UV;
	const int taps = all(direction == 0.0f) ? 1 : 4;
	float3 tap[4] = {0.0f.xxx, 0.0f.xxx, 0.0f.xxx, 0.0f.xxx};
	int i = 0;
	do
	{
		const float along = i == 0 ? (1.0f / 3.0f - 0.5f) : i == 1 ? (2.0f / 3.0f - 0.5f) : i == 2 ? -0.5f : 0.5f;
		const float3 color = Source.SampleLevel(LinearClamp, uv + direction * along, 0.0f).rgb;
		tap[0] = i == 0 ? color : tap[0];
		tap[1] = i == 1 ? color : tap[1];
		tap[2] = i == 2 ? color : tap[2];
		tap[3] = i == 3 ? color : tap[3];
		++i;
	} while (i < taps);
	if (taps == 1)
		return float4(tap[0], 1.0f);
	const float3 near = 0.5f * (tap[0] + tap[1]);
	const float3 wide = near * 0.5f + 0.25f * (tap[2] + tap[3]);
	const float lumaWide = Luminance(wide);
	return float4((lumaWide < lumaMin || lumaWide > lumaMax) ? near : wide, 1.0f);
}
