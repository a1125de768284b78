#include "SpriteInput.hlsli"

// Hands the sprite record to the geometry stage unchanged.
SpriteGeometryInput main(SpriteVertexInput aInput)
{
	SpriteGeometryInput output;
	output.PositionSize = float4(aInput.Position, aInput.Size);
	output.PivotRotation = float4(aInput.Pivot, aInput.Rotation, (float)aInput.ZOrder);
	output.Rect = float4(aInput.RectMin, aInput.RectMax);
	return output;
}
