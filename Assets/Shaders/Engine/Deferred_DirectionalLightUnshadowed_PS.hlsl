#include "DeferredLightPass.hlsli"

// The directional lights of the batch (type 1) for a batch in which none casts
// shadows: the same light as the pass with shadows, without its lookups.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 1, false);
}
