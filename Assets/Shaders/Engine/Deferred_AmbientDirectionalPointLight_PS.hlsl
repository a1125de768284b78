#include "AmbientDirectionalPass.hlsli"

// The ambient light, the directional lights of the first batch (the
// frame's shadow light among them dimmed by its cascades) and the batch's
// point lights, none of which casts shadows.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return AmbientDirectionalPass(aInput, true, true);
}
