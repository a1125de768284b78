#ifndef SEPARABLE_BLUR_HLSLI
#define SEPARABLE_BLUR_HLSLI
#include "Common.hlsli"
#include "FullScreen.hlsli"

// The texture the blur passes read.
Texture2D Source : register(t0);

// Nine-tap Gaussian blur of Source along one axis ((1, 0) or (0, 1)); the
// horizontal and vertical passes run one after the other.
float4 BlurSource(float2 aUV, float2 aAxis)
{
	float width = 0.0f;
	float height = 0.0f;
	Source.GetDimensions(width, height);
	const float2 step = aAxis / float2(width, height);
	const float weights[5] = { 0.227027f, 0.1945946f, 0.1216216f, 0.054054f, 0.016216f };
	float4 sum = Source.Sample(LinearClamp, aUV) * weights[0];
	for (int i = 1; i < 5; ++i)
	{
		sum += Source.Sample(LinearClamp, aUV + step * i) * weights[i];
		sum += Source.Sample(LinearClamp, aUV - step * i) * weights[i];
	}
	return sum;
}
#endif
