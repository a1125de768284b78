#include "AmbientDirectionalPass.hlsli"

// The ambient light and the directional lights of the first batch, the
// frame's shadow light among them dimmed by its cascades.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return AmbientDirectionalPass(aInput, true, false);
}
