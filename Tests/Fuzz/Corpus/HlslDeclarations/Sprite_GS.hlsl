#include "FrameBuffer.hlsli"
#include "SpriteInput.hlsli"

// One quad per sprite point: the corners around the pivot, rotated in pixel
// space so the aspect of the screen does not shear the sprite.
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

	// Top left, top right, bottom left, bottom right: a strip of two triangles.
	const float2 corners[4] = { float2(0.0f, 0.0f), float2(1.0f, 0.0f), float2(0.0f, 1.0f), float2(1.0f, 1.0f) };
	[unroll]
	for (int i = 0; i < 4; ++i)
	{
		const float2 local = (corners[i] - pivot) * size;
		const float2 rotated = float2(local.x * cosine - local.y * sine, local.x * sine + local.y * cosine);
		const float2 pixel = position + rotated;
		SpritePixelInput vertex;
		vertex.Position = float4(pixel.x / screen.x * 2.0f - 1.0f, 1.0f - pixel.y / screen.y * 2.0f, 0.0f, 1.0f);
		vertex.UV = lerp(sprite.Rect.xy, sprite.Rect.zw, corners[i]);
		aStream.Append(vertex);
	}
}
