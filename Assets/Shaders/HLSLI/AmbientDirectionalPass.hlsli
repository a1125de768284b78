#ifndef AMBIENT_DIRECTIONAL_PASS_HLSLI
#define AMBIENT_DIRECTIONAL_PASS_HLSLI
#include "AmbientLight.hlsli"
#include "DeferredLightPass.hlsli"

// The ambient pass, the first batch's directional pass and the emissive
// effects in one: the G-buffer read once. It writes what the three passes
// leave in the target: the ambient light plus the directional lights plus
// the emissive colour (the half-float target no longer rounds between the
// terms, a difference far below one step of the final picture) and alpha 3
// (1 written, 1 added by the directional pass, 1 by the effects). The
// renderer leaves the effects pass out of a frame that drew this one.
float4 AmbientDirectionalPass(FullScreenPixel aInput, bool aShadows)
{
	Surface surface;
	if (!ReadSurfaceAt(aInput.Position, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	const float3 ambient = AmbientLight(surface, toEye, aInput.UV);
	const float3 emissive = GB_Effects.Load(int3(aInput.Position.xy, 0)).rgb;
	return float4(ambient + DirectionalLights(surface, toEye, aShadows) + emissive, 3.0f);
}
#endif
