#ifndef AMBIENT_DIRECTIONAL_PASS_HLSLI
#define AMBIENT_DIRECTIONAL_PASS_HLSLI
#include "AmbientLight.hlsli"
#include "DeferredLightPass.hlsli"

// The LBI_Count directional lights of the list and then the LBI_PointCount
// point lights after them that reach the pixel, in list order, in one loop:
// a pixel that no point light reaches leaves it after the directional ones.
// (llvmpipe runs a loop's first pass for a block of pixels even where none
// needs it: a loop of the point lights alone cost a light's shading at every
// pixel.) Each pass works out both kinds' direction and radiance, cheap
// beside the shading they share.
float3 DirectionalAndPointLights(Surface aSurface, float3 aToEye, bool aShadows)
{
	const float shadow = aShadows ? DirectionalShadow(aSurface.Position) : 1.0f;
	uint points = ListLightsReachingFrom(aSurface.Position, LBI_Count, LBI_PointCount);
	const int total = LBI_Count + int(countbits(points));
	float3 result = float3(0.0f, 0.0f, 0.0f);
	[loop]
	for (int n = 0; n < total; ++n)
	{
		const bool directional = n < LBI_Count;
		uint rest = points;
		const uint lowest = TakeLowestBit(rest);
		points = directional ? points : rest;
		const int entry = directional ? n : LBI_Count + int(lowest);
		const LightData light = LB_Lights[LBI_Slot(entry)];
		const float3 toLight = light.Position - aSurface.Position;
		const float distance = length(toLight);
		const float3 direction = directional ? -normalize(light.Direction + 1e-6f) : toLight / max(distance, 1e-4f);
		const float dimming = directional ? (light.CastsShadows != 0 ? shadow : 1.0f) : RangeFalloff(distance, light.Radius);
		result += ShadeLight(aSurface, aToEye, direction, light.Color * light.Intensity * dimming);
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
	const float3 lights = aPoints ? DirectionalAndPointLights(surface, toEye, aShadows) : DirectionalLights(surface, toEye, aShadows);
	return float4(ambient + lights + emissive, 3.0f);
}
#endif
