#include "DeferredLightPass.hlsli"

// The spot lights of the batch (type 4) for a batch in which none casts
// shadows: the same light as the pass with shadows, without its lookups.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 4, false);
}
