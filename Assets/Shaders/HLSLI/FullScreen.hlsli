#ifndef FULL_SCREEN_HLSLI
#define FULL_SCREEN_HLSLI
// What "FullTexture_VS" hands the full-screen pixel shaders.
struct FullScreenPixel
{
	float4 Position : SV_Position;
	float2 UV : TEXCOORD0;
};
#endif
