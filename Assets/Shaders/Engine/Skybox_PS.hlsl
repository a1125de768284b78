#include "Common.hlsli"
#include "FrameBuffer.hlsli"
#include "GBufferTextures.hlsli"
#include "MeshInput.hlsli"

// The environment seen from the camera.
float4 main(MeshPixelInput aInput) : SV_Target
{
	const float3 direction = normalize(aInput.WorldPosition - FB_CameraPosition);
	return float4(EnvironmentMap.SampleLevel(TrilinearWrap, direction, 0).rgb, 1.0f);
}
