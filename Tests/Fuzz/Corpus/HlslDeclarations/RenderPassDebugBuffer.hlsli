#ifndef RENDER_PASS_DEBUG_BUFFER_HLSLI
#define RENDER_PASS_DEBUG_BUFFER_HLSLI
// "RenderPassDebug Buffer", 16 bytes at b8: the debug view number.
cbuffer RenderPassDebugBuffer : register(b8)
{
	int RPD_View;
	int RPD_Pad0;
	int RPD_Pad1;
	int RPD_Pad2;
};
#endif
