#include "FullScreen.hlsli"
#include "FrameBuffer.hlsli"
#include "AmbientLight.hlsli"

// The ambient light of the scene's surfaces (see AmbientLight.hlsli).
// Pixels without geometry keep the sky.
float4 main(FullScreenPixel aInput) : SV_Target
{
	Surface surface;
	if (!ReadSurfaceAt(aInput.Position, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	return float4(AmbientLight(surface, toEye, aInput.UV), 1.0f);
}
