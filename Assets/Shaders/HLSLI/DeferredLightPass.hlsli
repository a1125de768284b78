#ifndef DEFERRED_LIGHT_PASS_HLSLI
#define DEFERRED_LIGHT_PASS_HLSLI
#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "BatchLights.hlsli"
#include "GBufferSurface.hlsli"
#include "Shadows.hlsli"

// Batch entry aEntry's shadow at aPosition, a light of aType (1 directional:
// the frame's cascades, 2 point: its cube map, 4 spot: its map).
float EntryShadow(int aType, uint aEntry, float3 aPosition)
{
	if (aType == 1)
	{
		return DirectionalShadow(aPosition);
	}
	const LightData light = LB_Lights[LBI_Slot(int(aEntry))];
	if (aType == 2)
	{
		return PointShadow(PointShadowMaps[aEntry], light, aPosition);
	}
	return SpotShadow(SpotShadowMaps[aEntry], light, aPosition);
}

// One lighting pass: the batch's lights of aType added to the lit scene, a
// light that casts shadows dimmed by its shadow (at its batch position).
// Without aShadows the pass has no shadow lookups at all: the renderer draws
// it for a batch that holds no caster of the kind, which would otherwise
// still pay for one lookup at every pixel.
float4 LightPass(FullScreenPixel aInput, int aType, bool aShadows)
{
	Surface surface;
	if (!ReadSurface(aInput.UV, surface))
	{
		discard;
	}
	// Only the lights that reach the pixel are shaded and looked up, in
	// batch order: one out of range adds exactly nothing (its falloff is 0).
	const uint reaching = BatchLightsReaching(aType, surface.Position);
	float lit[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
	if (aShadows)
	{
		uint casters = BatchShadowCasters(aType) & reaching;
		[loop]
		while (casters != 0)
		{
			const uint k = TakeLowestBit(casters);
			lit[k] = EntryShadow(aType, k, surface.Position);
		}
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	float3 result = float3(0.0f, 0.0f, 0.0f);
	uint lights = reaching;
	[loop]
	while (lights != 0)
	{
		const uint i = TakeLowestBit(lights);
		result += ShadeLightRecord(surface, toEye, LB_Lights[LBI_Slot(int(i))]) * lit[i];
	}
	return float4(result, 1.0f);
}
#endif
