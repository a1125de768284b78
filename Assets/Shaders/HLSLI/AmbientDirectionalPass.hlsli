#ifndef AMBIENT_DIRECTIONAL_PASS_HLSLI
#define AMBIENT_DIRECTIONAL_PASS_HLSLI
#include "AmbientLight.hlsli"
#include "DeferredLightPass.hlsli"

// The LBI_PointCount point lights after the LBI_Count directional ones in the
// list, each where it reaches, in list order. llvmpipe runs a loop's first
// pass for a block of pixels even where none is reached, so this costs a
// light's shading there; the point pass it replaces cost a G-buffer read and
// a full-screen pass.
float3 ListedPointLights(Surface aSurface, float3 aToEye)
{
	uint lights = ListLightsReachingFrom(aSurface.Position, LBI_Count, LBI_PointCount);
	float3 result = float3(0.0f, 0.0f, 0.0f);
	[loop]
	while (lights != 0)
	{
		const uint i = TakeLowestBit(lights);
		result += ShadeLightOfType(aSurface, aToEye, LB_Lights[LBI_Slot(LBI_Count + int(i))], 2);
	}
	return result;
}

// The ambient pass, the first batch's directional pass and the emissive
// effects in one: the G-buffer read once. It writes what the three passes
// leave in the target: the ambient light plus the directional lights plus
// the emissive colour (the half-float target no longer rounds between the
// terms, a difference far below one step of the final picture) and alpha 3
// (1 written, 1 added by the directional pass, 1 by the effects). The
// renderer leaves the effects pass out of a frame that drew this one.
// With aPoints it also adds the point lights listed after the directional
// ones, where the batch's point pass would have (none of them casts): their
// G-buffer read and full-screen pass are saved.
float4 AmbientDirectionalPass(FullScreenPixel aInput, bool aShadows, bool aPoints)
{
	Surface surface;
	if (!ReadSurfaceAt(aInput.Position, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	const float3 ambient = AmbientLight(surface, toEye, aInput.UV);
	const float3 emissive = GB_Effects.Load(int3(aInput.Position.xy, 0)).rgb;
	float3 lit = ambient + DirectionalLights(surface, toEye, aShadows) + emissive;
	if (aPoints)
	{
		lit += ListedPointLights(surface, toEye);
	}
	return float4(lit, 3.0f);
}
#endif
