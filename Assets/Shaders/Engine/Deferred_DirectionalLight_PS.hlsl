#include "DeferredLightPass.hlsli"

// The directional lights of the batch (type 1), added to the lit scene;
// the one that casts shadows is dimmed by its cascades.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 1, true);
}
