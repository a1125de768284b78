#ifndef GAME_BUFFER_HLSLI
#define GAME_BUFFER_HLSLI
// "Game Buffer", 32 bytes at b9.
cbuffer GameBuffer : register(b9)
{
	float GB_DamageTime;
	float GB_Unused;
	float GB_Fade;
	float GB_Alerted;
	float GB_InteractionTime;
	float GB_Pad0;
	float GB_Pad1;
	float GB_Pad2;
};
#endif
