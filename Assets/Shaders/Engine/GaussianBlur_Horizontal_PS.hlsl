#include "SeparableBlur.hlsli"

// Nine-tap Gaussian blur along x.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return BlurSource(aInput.UV, float2(1.0f, 0.0f));
}
