#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Edges from depth differences (Sobel on the depth copy).
Texture2D DepthCopy : register(t20);

float4 main(FullScreenPixel aInput) : SV_Target
{
	float width = 0.0f;
	float height = 0.0f;
	DepthCopy.GetDimensions(width, height);
	const float2 texel = 1.0f / float2(width, height);
	float gx = 0.0f;
	float gy = 0.0f;
	for (int y = -1; y <= 1; ++y)
	{
		for (int x = -1; x <= 1; ++x)
		{
			const float depth = DepthCopy.Sample(PointClamp, aInput.UV + float2(x, y) * texel).r;
			gx += depth * x * (y == 0 ? 2.0f : 1.0f);
			gy += depth * y * (x == 0 ? 2.0f : 1.0f);
		}
	}
	const float edge = saturate(sqrt(gx * gx + gy * gy) * 50.0f);
	return float4(Source.Sample(PointClamp, aInput.UV).rgb * (1.0f - edge), 1.0f);
}
