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
