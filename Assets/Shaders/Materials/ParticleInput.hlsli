#ifndef PARTICLE_INPUT_HLSLI
#define PARTICLE_INPUT_HLSLI
#include "EmitterBuffer.hlsli"

// The particle input layout: one 80-byte particle vertex per live particle.
struct ParticleVertexInput
{
	float4 Position : POSITION;
	float4 Color : COLOR0;
	float3 Velocity : VELOCITY;
	float Lifetime : LIFETIME;
	float Angle : ANGLE;
	float2 Size : SIZE;
	float4 ChannelMask : CHANNELMASK;
	uint Index : INDEX;
};

// Packed into texture coordinates between the stages, whose locations never clash.
struct ParticleGeometryInput
{
	float4 Position : TEXCOORD0;    // world position
	float4 Color : TEXCOORD1;
	float4 SizeAngle : TEXCOORD2;   // xy size, z angle in radians, w lifetime
	float4 ChannelMask : TEXCOORD3;
	float Frame : TEXCOORD4;        // sheet tile, a whole number
};

struct ParticlePixelInput
{
	float4 Position : SV_Position;
	float4 Color : COLOR0;
	float2 UV : TEXCOORD0;
	float4 ChannelMask : TEXCOORD1;
};

// A texture sheet of X by Y tiles, read row by row from the top left: the
// frame picks the tile (wrapping past the last) and aUV runs over that tile.
float2 SheetUV(float2 aUV, float aFrame)
{
	const uint2 tiles = max(EB_SheetTiles, uint2(1, 1));
	const uint tile = uint(max(aFrame, 0.0f)) % (tiles.x * tiles.y);
	return (aUV + float2(tile % tiles.x, tile / tiles.x)) / float2(tiles);
}
#endif
