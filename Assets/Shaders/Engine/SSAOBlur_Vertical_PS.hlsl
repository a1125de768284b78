#include "SeparableBlur.hlsli"

// Blurs the ambient occlusion along y in steps of half a texel of its
// quarter-size source: the span the blur had at half size.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return BlurSource(aInput.UV, float2(0.0f, 0.5f));
}
