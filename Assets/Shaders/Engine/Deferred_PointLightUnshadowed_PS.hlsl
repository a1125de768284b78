#include "DeferredLightPass.hlsli"

// The point lights of the batch (type 2) for a batch in which none casts
// shadows: the same light as the pass with shadows, without its lookups.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 2, false);
}
