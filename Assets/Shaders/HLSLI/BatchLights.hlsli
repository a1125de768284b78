#ifndef BATCH_LIGHTS_HLSLI
#define BATCH_LIGHTS_HLSLI
#include "LightBatchIndexBuffer.hlsli"
#include "LightBuffer.hlsli"

// The lighting passes look their shadows up before the light loop, in a loop
// over the list's shadow casters alone. llvmpipe runs both sides of every
// branch for a block of pixels, so a lookup under "if the light casts
// shadows" inside the light loop would cost every light of the list as much
// as a caster; a loop is left once no pixel of the block has work in it.

// Bit k set when list entry k casts shadows.
uint ListShadowCasters()
{
	uint casters = 0;
	for (int k = 0; k < LBI_Count; ++k)
	{
		if (LB_Lights[LBI_Slot(k)].CastsShadows != 0)
		{
			casters |= 1u << uint(k);
		}
	}
	return casters;
}

// Bit k set when list entry aFirst + k (of aCount from aFirst), a point or
// spot light, can reach aPosition: within its range (at the range itself and
// past it its falloff is exactly 0).
uint ListLightsReachingFrom(float3 aPosition, int aFirst, int aCount)
{
	uint reaching = 0;
	for (int k = 0; k < aCount; ++k)
	{
		const LightData light = LB_Lights[LBI_Slot(aFirst + k)];
		const float3 toLight = light.Position - aPosition;
		if (dot(toLight, toLight) <= light.Radius * light.Radius * 1.0001f)
		{
			reaching |= 1u << uint(k);
		}
	}
	return reaching;
}

// The same for the whole list.
uint ListLightsReaching(float3 aPosition)
{
	return ListLightsReachingFrom(aPosition, 0, LBI_Count);
}

// Takes the lowest set bit out of aBits and returns its index: a list
// position (the pixels that run the loop body with no bit left get 7, so
// that no array is indexed past its end).
uint TakeLowestBit(inout uint aBits)
{
	const uint k = min(firstbitlow(aBits), 7u);
	aBits &= aBits - 1;
	return k;
}
#endif
