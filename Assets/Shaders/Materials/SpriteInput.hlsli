#ifndef SPRITE_INPUT_HLSLI
#define SPRITE_INPUT_HLSLI
// The sprite input layout: one 48-byte record per sprite, drawn as a point
// that the geometry stage turns into a quad. Position, size and pivot are
// normalised to the screen (origin at the bottom left, y up); the texture
// rectangle is the part of the texture shown.
struct SpriteVertexInput
{
	float2 Position : POSITION;
	uint ZOrder : ZORDER;
	float2 Size : SIZE;
	float Rotation : ROTATION;
	float2 Pivot : PIVOT;
	float2 RectMin : TEXTURERECT0;
	float2 RectMax : TEXTURERECT1;
};

// Packed into texture coordinates between the stages, whose locations never clash.
struct SpriteGeometryInput
{
	float4 PositionSize : TEXCOORD0;  // xy position, zw size
	float4 PivotRotation : TEXCOORD1; // xy pivot, z rotation in radians, w z-order
	float4 Rect : TEXCOORD2;          // xy minimum, zw maximum
};

struct SpritePixelInput
{
	float4 Position : SV_Position;
	float2 UV : TEXCOORD0;
};
#endif
