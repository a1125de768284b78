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
