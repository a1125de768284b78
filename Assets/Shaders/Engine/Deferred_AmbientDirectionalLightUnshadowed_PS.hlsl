#include "AmbientDirectionalPass.hlsli"

// The ambient light and the directional lights of a first batch without
// the shadow light: no shadow lookups.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return AmbientDirectionalPass(aInput, false, false);
}
