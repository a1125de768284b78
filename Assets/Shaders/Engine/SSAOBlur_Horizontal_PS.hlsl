#include "SeparableBlur.hlsli"

// Blurs the ambient occlusion along x.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return BlurSource(aInput.UV, float2(1.0f, 0.0f));
}
