#include "SeparableBlur.hlsli"

// Nine-tap Gaussian blur along y.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return BlurSource(aInput.UV, float2(0.0f, 1.0f));
}
