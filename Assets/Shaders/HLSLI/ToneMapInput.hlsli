#ifndef TONE_MAP_INPUT_HLSLI
#define TONE_MAP_INPUT_HLSLI
#include "Common.hlsli"

// The lit scene and its bloom, which the tone mappers add as they read the
// scene: the scene texel under the pixel (the target has the scene's size)
// and the bloom, a smaller texture, through the bilinear filter. The
// "_NoBloom" forms (TONE_MAP_WITHOUT_BLOOM) read the scene alone, for frames
// without bloom: the same as adding a black one.
Texture2D Source : register(t0);
Texture2D Bloom : register(t1);

float3 SceneColor(float4 aPosition, float2 aUV)
{
#ifdef TONE_MAP_WITHOUT_BLOOM
	return Source.Load(int3(aPosition.xy, 0)).rgb;
#else
	return Source.Load(int3(aPosition.xy, 0)).rgb + Bloom.SampleLevel(LinearClamp, aUV, 0.0f).rgb;
#endif
}
#endif
