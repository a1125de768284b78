#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "BatchLights.hlsli"
#include "GBufferSurface.hlsli"
#include "Shadows.hlsli"

// The point lights of the batch (type 2), added to the lit scene; a light
// that casts shadows is dimmed by its cube map (at its batch position).
float4 main(FullScreenPixel aInput) : SV_Target
{
	Surface surface;
	if (!ReadSurface(aInput.UV, surface))
	{
		discard;
	}
	float lit[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
	uint casters = BatchShadowCasters(2);
	[loop]
	while (casters != 0)
	{
		const uint k = TakeLowestBit(casters);
		lit[k] = PointShadow(PointShadowMaps[k], LB_Lights[LBI_Slot(int(k))], surface.Position);
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	float3 result = float3(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < LBI_Count; ++i)
	{
		const LightData light = LB_Lights[LBI_Slot(i)];
		if (light.Type == 2)
		{
			result += ShadeLightRecord(surface, toEye, light) * lit[i];
		}
	}
	return float4(result, 1.0f);
}
