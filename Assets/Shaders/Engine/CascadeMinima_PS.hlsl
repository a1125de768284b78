#include "Common.hlsli"
#include "FullScreen.hlsli"

// The nearest depth of each 8 x 8 block of the cascade array's texels: the
// target stacks the layers' block grids from the top (layer k in rows
// k * side / 8 onwards). The lighting skips its shadow filter for a point
// nearer the light than the blocks its texels lie in.
Texture2DArray Cascades : register(t0);

float main(FullScreenPixel aInput) : SV_Target
{
	uint width, height, layers, levels;
	Cascades.GetDimensions(0, width, height, layers, levels);
	const uint2 cell = uint2(aInput.Position.xy);
	const uint rows = height / 8;
	const float layer = float(cell.y / rows);
	const float2 texel = 1.0f / float2(width, height);
	// Each gather reads the 2 x 2 texels around a corner between texels.
	const float2 first = float2(cell.x, cell.y % rows) * 8.0f + 1.0f;
	float nearest = 1.0f;
	[unroll]
	for (int y = 0; y < 4; ++y)
	{
		[unroll]
		for (int x = 0; x < 4; ++x)
		{
			const float4 depths = Cascades.Gather(PointClamp, float3((first + float2(x, y) * 2.0f) * texel, layer));
			nearest = min(nearest, min(min(depths.x, depths.y), min(depths.z, depths.w)));
		}
	}
	return nearest;
}
