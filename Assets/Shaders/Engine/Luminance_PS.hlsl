#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Bright pass for bloom, drawn at a quarter of the scene's size: only colour
// whose luminance passes 1 (brighter than the display's white) goes on,
// fading in over one unit above it. Each pixel is the mean of the bright
// parts of its 4 x 4 scene texels, the same as bright-passing at full size
// and halving twice with the bilinear filter, without the two larger targets.
float4 main(FullScreenPixel aInput) : SV_Target
{
	int width = 0;
	int height = 0;
	Source.GetDimensions(width, height);
	const int2 last = int2(width, height) - 1;
	const int2 base = int2(aInput.Position.xy) * 4;
	float3 sum = 0.0f;
	[unroll] for (int y = 0; y < 4; ++y)
		[unroll] for (int x = 0; x < 4; ++x)
		{
			const float3 color = Source.Load(int3(min(base + int2(x, y), last), 0)).rgb;
			sum += color * saturate(Luminance(color) - 1.0f);
		}
	return float4(sum * (1.0f / 16.0f), 1.0f);
}
