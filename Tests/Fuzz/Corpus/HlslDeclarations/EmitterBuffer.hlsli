#ifndef EMITTER_BUFFER_HLSLI
#define EMITTER_BUFFER_HLSLI
// "Emitter Buffer", 48 bytes at b10 (geometry and pixel stages).
cbuffer EmitterBuffer : register(b10)
{
	uint2 EB_SheetTiles;
	float EB_SoftParticlesSoftness;
	uint EB_UseSoftParticles;
	uint EB_UseChannelMask;
	uint EB_Additive;
	uint EB_UsePosterization;
	int EB_PosterizationSteps;
	float EB_PosterizationFade;
	float EB_Pad0;
	float EB_Pad1;
	float EB_Pad2;
};
#endif
