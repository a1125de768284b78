#include "AmbientDirectionalPass.hlsli"

// The ambient light, the directional lights of a first batch without the
// shadow light, and the batch's point lights, none of which casts shadows:
// no shadow lookups.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return AmbientDirectionalPass(aInput, false, true);
}
