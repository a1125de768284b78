#include "Common.hlsli"
#include "FullScreen.hlsli"

Texture2D Source : register(t0);

// A copy at another resolution (bilinear).
float4 main(FullScreenPixel aInput) : SV_Target
{
	return Source.Sample(LinearClamp, aInput.UV);
}
