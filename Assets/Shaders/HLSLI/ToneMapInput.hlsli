#ifndef TONE_MAP_INPUT_HLSLI
#define TONE_MAP_INPUT_HLSLI
#include "Common.hlsli"

// The lit scene and its bloom, which the tone mappers add as they read the
// scene: the bloom is a smaller texture read through the bilinear filter, or
// a black one when there is none.
Texture2D Source : register(t0);
Texture2D Bloom : register(t1);

float3 SceneColor(float2 aUV)
{
	return Source.Sample(PointClamp, aUV).rgb + Bloom.Sample(LinearClamp, aUV).rgb;
}
#endif
