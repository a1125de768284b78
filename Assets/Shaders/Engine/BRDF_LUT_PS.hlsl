#include "Common.hlsli"
#include "FullScreen.hlsli"

// Split-sum BRDF lookup: scale and bias of F0 by n.v (u) and roughness (v).
float2 main(FullScreenPixel aInput) : SV_Target
{
	const float nDotV = max(aInput.UV.x, 1e-3f);
	const float roughness = aInput.UV.y;
	const float3 v = float3(sqrt(1.0f - nDotV * nDotV), 0.0f, nDotV);
	float a = 0.0f;
	float b = 0.0f;
	const uint samples = 64;
	for (uint i = 0; i < samples; ++i)
	{
		const float2 xi = float2(float(i) / samples, frac(float(i) * 0.618034f));
		const float alpha = roughness * roughness;
		const float phi = 2.0f * PI * xi.x;
		const float cosTheta = sqrt((1.0f - xi.y) / (1.0f + (alpha * alpha - 1.0f) * xi.y));
		const float sinTheta = sqrt(1.0f - cosTheta * cosTheta);
		const float3 h = float3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta);
		const float3 l = 2.0f * dot(v, h) * h - v;
		const float nDotL = saturate(l.z);
		const float nDotH = saturate(h.z);
		const float vDotH = saturate(dot(v, h));
		if (nDotL > 0.0f)
		{
			const float k = alpha / 2.0f;
			const float g = (nDotV / (nDotV * (1.0f - k) + k)) * (nDotL / (nDotL * (1.0f - k) + k));
			const float visibility = g * vDotH / max(nDotH * nDotV, 1e-4f);
			const float fresnel = pow(1.0f - vDotH, 5.0f);
			a += (1.0f - fresnel) * visibility;
			b += fresnel * visibility;
		}
	}
	return float2(a, b) / samples;
}
