#include "DeferredLightPass.hlsli"

// The point lights of the batch (type 2), added to the lit scene;
// a light that casts shadows is dimmed by its cube map.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 2, true);
}
