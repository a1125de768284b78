#ifndef SEPARABLE_BLUR_HLSLI
#define SEPARABLE_BLUR_HLSLI
#include "Common.hlsli"
#include "FullScreen.hlsli"

// The texture the blur passes read.
Texture2D Source : register(t0);

// Nine-tap Gaussian blur of Source along one axis ((1, 0) or (0, 1)); the
// horizontal and vertical passes run one after the other. Each pair of
// neighbouring taps is one bilinear fetch between them, placed so that the
// filter weighs the two texels as the nine taps would: five fetches.
float4 BlurSource(float2 aUV, float2 aAxis)
{
	float width = 0.0f;
	float height = 0.0f;
	Source.GetDimensions(width, height);
	const float2 step = aAxis / float2(width, height);
	// Taps 1 and 2: 0.1945946 and 0.1216216; taps 3 and 4: 0.054054 and 0.016216.
	const float weights[3] = { 0.227027f, 0.3162162f, 0.07027f };
	const float offsets[3] = { 0.0f, 1.3846154f, 3.2307692f };
	float4 sum = Source.Sample(LinearClamp, aUV) * weights[0];
	for (int i = 1; i < 3; ++i)
	{
		sum += Source.Sample(LinearClamp, aUV + step * offsets[i]) * weights[i];
		sum += Source.Sample(LinearClamp, aUV - step * offsets[i]) * weights[i];
	}
	return sum;
}
#endif
