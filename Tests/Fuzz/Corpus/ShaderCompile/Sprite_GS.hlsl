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


// One quad per sprite point. Positions and sizes are normalised to the
// screen with the origin at the bottom left; the sprite covers
// position + (corner + pivot - 1) x size, the same box the UI's hit test
// uses. It is rotated about its position in pixel space, so the screen's
// aspect does not shear it.
[maxvertexcount(4)]
void main(point SpriteGeometryInput aInput[1], inout TriangleStream<SpritePixelInput> aStream)
{
	const SpriteGeometryInput sprite = aInput[0];
	const float2 screen = max(float2(FB_BackBufferSize), float2(1.0f, 1.0f));
	const float2 position = sprite.PositionSize.xy * screen;
	const float2 size = sprite.PositionSize.zw * screen;
	const float2 pivot = sprite.PivotRotation.xy;
	float sine;
	float cosine;
	sincos(sprite.PivotRotation.z, sine, cosine);

	// Bottom left, top left, bottom right, top right (y up): a strip of two triangles.
	const float2 corners[4] = { float2(0.0f, 0.0f), float2(0.0f, 1.0f), float2(1.0f, 0.0f), float2(1.0f, 1.0f) };
	[unroll]
	for (int i = 0; i < 4; ++i)
	{
		const float2 local = (corners[i] + pivot - 1.0f) * size;
		const float2 rotated = float2(local.x * cosine - local.y * sine, local.x * sine + local.y * cosine);
		const float2 pixel = position + rotated;
		SpritePixelInput vertex;
		vertex.Position = float4(pixel / screen * 2.0f - 1.0f, 0.0f, 1.0f);
		// The texture's top row belongs to the sprite's top edge.
		vertex.UV = lerp(sprite.Rect.xy, sprite.Rect.zw, float2(corners[i].x, 1.0f - corners[i].y));
		aStream.Append(vertex);
	}
}
