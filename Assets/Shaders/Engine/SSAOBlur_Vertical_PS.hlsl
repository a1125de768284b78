#include "SeparableBlur.hlsli"

// Blurs the ambient occlusion along y.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return BlurSource(aInput.UV, float2(0.0f, 1.0f));
}
