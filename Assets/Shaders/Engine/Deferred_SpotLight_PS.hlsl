#include "DeferredLightPass.hlsli"

// The spot lights of the batch (type 4), added to the lit scene;
// a light that casts shadows is dimmed by its map.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 4, true);
}
