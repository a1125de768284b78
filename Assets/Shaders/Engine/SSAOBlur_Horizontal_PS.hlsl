#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// Blurs the ambient occlusion along x.
float4 main(FullScreenPixel aInput) : SV_Target
{
	float width = 0.0f;
	float height = 0.0f;
	Source.GetDimensions(width, height);
	const float2 step = float2(1.0f, 0.0f) / float2(width, height);
	const float weights[5] = { 0.227027f, 0.1945946f, 0.1216216f, 0.054054f, 0.016216f };
	float4 sum = Source.Sample(LinearClamp, aInput.UV) * weights[0];
	for (int i = 1; i < 5; ++i)
	{
		sum += Source.Sample(LinearClamp, aInput.UV + step * i) * weights[i];
		sum += Source.Sample(LinearClamp, aInput.UV - step * i) * weights[i];
	}
	return sum;
}
