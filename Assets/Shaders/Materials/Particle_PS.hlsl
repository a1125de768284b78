#include "Common.hlsli"
#include "EmitterBuffer.hlsli"
#include "FrameBuffer.hlsli"
#include "ParticleInput.hlsli"

cbuffer MaterialBuffer : register(b3)
{
	float4 Tint = float4(1.0f, 1.0f, 1.0f, 1.0f);
	float EmissiveStrength = 1.0f;
};

Texture2D AlbedoTexture : register(t0);
// The scene's depth after the opaque and forward geometry.
Texture2D FullPassDepth : register(t21);

// Quantises a value into aSteps levels per unit; aFade widens the edge
// between two levels into a ramp over that share of a level (0 hard steps,
// 1 the smooth value unchanged).
float4 Posterize(float4 aValue, int aSteps, float aFade)
{
	const float steps = float(max(aSteps, 1));
	const float4 scaled = aValue * steps;
	const float4 level = floor(scaled);
	const float fade = saturate(aFade);
	const float4 ramp = saturate((scaled - level - (1.0f - fade)) / max(fade, 1e-4f));
	return (level + ramp) / steps;
}

// The particle's texture times its colour; a channel mask picks one channel
// of a packed texture as the shape when the emitter uses masks.
float4 main(ParticlePixelInput aInput) : SV_Target
{
	const float4 source = AlbedoTexture.Sample(LinearClamp, aInput.UV);
	const bool masked = EB_UseChannelMask != 0 && any(aInput.ChannelMask != 0.0f);
	const float shape = dot(source, aInput.ChannelMask);
	const float4 texel = masked ? float4(1.0f, 1.0f, 1.0f, shape) : source;
	float4 color = texel * aInput.Color * Tint;
	if (EB_UsePosterization != 0)
		color = Posterize(color, EB_PosterizationSteps, EB_PosterizationFade);
	// Soft particles fade out over the last stretch before the surface behind them.
	if (EB_UseSoftParticles != 0)
	{
		// Both depths back to distances along the view.
		const float2 depths = float2(FullPassDepth.Load(int3(aInput.Position.xy, 0)).r, aInput.Position.z);
		const float2 distances = FB_NearPlane * FB_FarPlane / max(FB_FarPlane - depths * (FB_FarPlane - FB_NearPlane), 1e-4f);
		color.a *= saturate((distances.x - distances.y) / max(EB_SoftParticlesSoftness, 1e-4f));
	}
	// Additive blending adds the colour as it comes, so alpha scales it here.
	const float3 rgb = EB_Additive != 0 ? color.rgb * color.a : color.rgb;
	return float4(rgb * EmissiveStrength, color.a);
}
