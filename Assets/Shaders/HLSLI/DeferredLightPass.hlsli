#ifndef DEFERRED_LIGHT_PASS_HLSLI
#define DEFERRED_LIGHT_PASS_HLSLI
#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "BatchLights.hlsli"
#include "GBufferSurface.hlsli"
#include "Shadows.hlsli"

// The lighting passes: the renderer lists in the Light Batch Index Buffer
// only the batch's lights of the pass's kind, in batch order, and binds a
// point or spot light's shadow map at its place in that list. The kind is
// a literal in each pass, so no pass carries another kind's code.

// The directional lights of the list added up in order; the one whose
// record says it casts (only the frame's shadow light does) is dimmed by
// the cascades. Without aShadows the pass has no shadow lookup at all: the
// renderer draws it for a list without the shadow light.
float3 DirectionalLights(Surface aSurface, float3 aToEye, bool aShadows)
{
	const float shadow = aShadows ? DirectionalShadow(aSurface.Position) : 1.0f;
	float3 result = float3(0.0f, 0.0f, 0.0f);
	[loop]
	for (int k = 0; k < LBI_Count; ++k)
	{
		const LightData light = LB_Lights[LBI_Slot(k)];
		result += ShadeLightOfType(aSurface, aToEye, light, 1) * (light.CastsShadows != 0 ? shadow : 1.0f);
	}
	return result;
}

// List entry aEntry's shadow at aPosition, a light of aType (2 point: its
// cube map, 4 spot: its map).
float EntryShadow(int aType, uint aEntry, float3 aPosition)
{
	const LightData light = LB_Lights[LBI_Slot(int(aEntry))];
	if (aType == 2)
	{
		return PointShadow(PointShadowMaps[aEntry], light, aPosition);
	}
	return SpotShadow(SpotShadowMaps[aEntry], light, aPosition);
}

// The point (aType 2) or spot (4) lights of the list, a light that casts
// shadows dimmed by its shadow. Only the lights that reach the pixel are
// shaded and looked up, in list order: one out of range adds exactly
// nothing (its falloff is 0).
float3 LocalLights(Surface aSurface, float3 aToEye, int aType, bool aShadows)
{
	const uint reaching = ListLightsReaching(aSurface.Position);
	float lit[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
	if (aShadows)
	{
		uint casters = ListShadowCasters() & reaching;
		[loop]
		while (casters != 0)
		{
			const uint k = TakeLowestBit(casters);
			lit[k] = EntryShadow(aType, k, aSurface.Position);
		}
	}
	float3 result = float3(0.0f, 0.0f, 0.0f);
	uint lights = reaching;
	[loop]
	while (lights != 0)
	{
		const uint i = TakeLowestBit(lights);
		result += ShadeLightOfType(aSurface, aToEye, LB_Lights[LBI_Slot(int(i))], aType) * lit[i];
	}
	return result;
}

// One lighting pass of the lights of aType (1 directional, 2 point, 4 spot),
// added to the lit scene.
float4 LightPass(FullScreenPixel aInput, int aType, bool aShadows)
{
	Surface surface;
	if (!ReadSurfaceAt(aInput.Position, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	const float3 result = aType == 1 ? DirectionalLights(surface, toEye, aShadows) : LocalLights(surface, toEye, aType, aShadows);
	return float4(result, 1.0f);
}
#endif
