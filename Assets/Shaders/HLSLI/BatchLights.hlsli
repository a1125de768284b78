#ifndef BATCH_LIGHTS_HLSLI
#define BATCH_LIGHTS_HLSLI
#include "LightBatchIndexBuffer.hlsli"
#include "LightBuffer.hlsli"

// The lighting passes look their shadows up before the light loop, in a loop
// over the batch's shadow casters alone. llvmpipe runs both sides of every
// branch for a block of pixels, so a lookup under "if the light casts
// shadows" inside the light loop would cost every light of the batch as much
// as a caster; a loop is left once no pixel of the block has work in it.

// Bit k set when batch entry k is a light of aType that casts shadows.
uint BatchShadowCasters(int aType)
{
	uint casters = 0;
	for (int k = 0; k < LBI_Count; ++k)
	{
		const LightData light = LB_Lights[LBI_Slot(k)];
		if (light.Type == aType && light.CastsShadows != 0)
		{
			casters |= 1u << uint(k);
		}
	}
	return casters;
}

// Bit k set when batch entry k is a light of aType that can reach aPosition:
// directional lights always, the others within their range (at the range
// itself and past it their falloff is exactly 0).
uint BatchLightsReaching(int aType, float3 aPosition)
{
	uint reaching = 0;
	for (int k = 0; k < LBI_Count; ++k)
	{
		const LightData light = LB_Lights[LBI_Slot(k)];
		const float3 toLight = light.Position - aPosition;
		if (light.Type == aType && (aType == 1 || dot(toLight, toLight) <= light.Radius * light.Radius * 1.0001f))
		{
			reaching |= 1u << uint(k);
		}
	}
	return reaching;
}

// Takes the lowest set bit out of aBits and returns its index: a batch
// position (the pixels that run the loop body with no bit left get 7, so
// that no array is indexed past its end).
uint TakeLowestBit(inout uint aBits)
{
	const uint k = min(firstbitlow(aBits), 7u);
	aBits &= aBits - 1;
	return k;
}
#endif
