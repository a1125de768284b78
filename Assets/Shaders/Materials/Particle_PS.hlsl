#include "Common.hlsli"
#include "ParticleInput.hlsli"

cbuffer MaterialBuffer : register(b3)
{
	float4 Tint = float4(1.0f, 1.0f, 1.0f, 1.0f);
	float EmissiveStrength = 1.0f;
};

Texture2D AlbedoTexture : register(t0);

// The particle's texture times its colour; a channel mask picks one channel
// of a packed texture as the shape when any of its components is set.
float4 main(ParticlePixelInput aInput) : SV_Target
{
	const float4 source = AlbedoTexture.Sample(LinearClamp, aInput.UV);
	const bool masked = any(aInput.ChannelMask != 0.0f);
	const float shape = dot(source, aInput.ChannelMask);
	const float4 texel = masked ? float4(1.0f, 1.0f, 1.0f, shape) : source;
	const float4 color = texel * aInput.Color * Tint;
	return float4(color.rgb * EmissiveStrength, color.a);
}
