#ifndef AMBIENT_DIRECTIONAL_PASS_HLSLI
#define AMBIENT_DIRECTIONAL_PASS_HLSLI
#include "AmbientLight.hlsli"
#include "DeferredLightPass.hlsli"

// The ambient pass and the first batch's directional pass in one: the
// G-buffer read once. It writes what the two passes leave in the target:
// the ambient light plus the directional lights (the half-float target no
// longer rounds the ambient light before the sum, a difference far below
// one step of the final picture) and alpha 2 (1 written, 1 added).
float4 AmbientDirectionalPass(FullScreenPixel aInput, bool aShadows)
{
	Surface surface;
	if (!ReadSurfaceAt(aInput.Position, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	const float3 ambient = AmbientLight(surface, toEye, aInput.UV);
	return float4(ambient + DirectionalLights(surface, toEye, aShadows), 2.0f);
}
#endif
