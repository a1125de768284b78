#ifndef ANIMATION_BUFFER_HLSLI
#define ANIMATION_BUFFER_HLSLI
// "Animation Buffer", 8192 bytes at b2: 128 skinning matrices.
cbuffer AnimationBuffer : register(b2)
{
	row_major float4x4 AB_Bones[128];
};
#endif
