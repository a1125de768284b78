#include "Common.hlsli"
#include "SpriteInput.hlsli"

cbuffer MaterialBuffer : register(b3)
{
	float4 Tint = float4(1.0f, 1.0f, 1.0f, 1.0f);
};

Texture2D AlbedoTexture : register(t0);

// The sprite's part of its texture, tinted.
float4 main(SpritePixelInput aInput) : SV_Target
{
	return AlbedoTexture.Sample(LinearClamp, aInput.UV) * Tint;
}
