#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "BatchLights.hlsli"
#include "GBufferSurface.hlsli"
#include "Shadows.hlsli"

// The directional lights of the batch (type 1), added to the lit scene;
// the one that casts shadows is dimmed by its cascades.
float4 main(FullScreenPixel aInput) : SV_Target
{
	Surface surface;
	if (!ReadSurface(aInput.UV, surface))
	{
		discard;
	}
	float lit[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
	uint casters = BatchShadowCasters(1);
	[loop]
	while (casters != 0)
	{
		lit[TakeLowestBit(casters)] = DirectionalShadow(surface.Position);
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	float3 result = float3(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < LBI_Count; ++i)
	{
		const LightData light = LB_Lights[LBI_Slot(i)];
		if (light.Type == 1)
		{
			result += ShadeLightRecord(surface, toEye, light) * lit[i];
		}
	}
	return float4(result, 1.0f);
}
