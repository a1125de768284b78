#ifndef PBR_HLSLI
#define PBR_HLSLI
#include "Common.hlsli"
#include "LightBuffer.hlsli"

// Metallic-roughness shading: GGX distribution, Smith-Schlick visibility and
// Schlick's Fresnel, with energy split between diffuse and specular.

struct Surface
{
	float3 Albedo;
	float3 Normal;   // world, unit length
	float3 Position; // world
	float Roughness;
	float Metalness;
	float Occlusion;
};

// x to the fifth by multiplying: a pow call is an exp2 of a log2 on the
// software rasteriser, several times the cost.
float Pow5(float aX)
{
	const float square = aX * aX;
	return square * square * aX;
}

float3 SurfaceF0(Surface aSurface) { return lerp(float3(0.04f, 0.04f, 0.04f), aSurface.Albedo, aSurface.Metalness); }

float3 FresnelSchlick(float aCosine, float3 aF0) { return aF0 + (1.0f - aF0) * Pow5(1.0f - saturate(aCosine)); }

// Fresnel for ambient light, where rough surfaces reflect less at grazing angles.
float3 FresnelSchlickRoughness(float aCosine, float3 aF0, float aRoughness)
{
	return aF0 + (max(float3(1.0f - aRoughness, 1.0f - aRoughness, 1.0f - aRoughness), aF0) - aF0) * Pow5(1.0f - saturate(aCosine));
}

float DistributionGGX(float aNDotH, float aRoughness)
{
	const float alpha = aRoughness * aRoughness;
	const float alpha2 = alpha * alpha;
	const float d = aNDotH * aNDotH * (alpha2 - 1.0f) + 1.0f;
	return alpha2 / max(PI * d * d, 1e-6f);
}

float VisibilitySmith(float aNDotV, float aNDotL, float aRoughness)
{
	const float k = (aRoughness + 1.0f) * (aRoughness + 1.0f) / 8.0f;
	const float v = aNDotV / (aNDotV * (1.0f - k) + k);
	const float l = aNDotL / (aNDotL * (1.0f - k) + k);
	return v * l / max(4.0f * aNDotV * aNDotL, 1e-4f);
}

// Light reflected towards aToEye by a light arriving from aToLight with aRadiance.
float3 ShadeLight(Surface aSurface, float3 aToEye, float3 aToLight, float3 aRadiance)
{
	const float nDotL = saturate(dot(aSurface.Normal, aToLight));
	if (nDotL <= 0.0f)
	{
		return float3(0.0f, 0.0f, 0.0f);
	}
	const float3 halfway = normalize(aToEye + aToLight);
	const float nDotV = max(dot(aSurface.Normal, aToEye), 1e-4f);
	const float nDotH = saturate(dot(aSurface.Normal, halfway));
	const float3 fresnel = FresnelSchlick(saturate(dot(halfway, aToEye)), SurfaceF0(aSurface));
	const float3 specular = fresnel * DistributionGGX(nDotH, aSurface.Roughness) * VisibilitySmith(nDotV, nDotL, aSurface.Roughness);
	const float3 diffuse = (1.0f - fresnel) * (1.0f - aSurface.Metalness) * aSurface.Albedo / PI;
	return (diffuse + specular) * aRadiance * nDotL;
}

// Falls to zero at the light's range: inverse-square in centimetres with a
// smooth window, so nothing is lit past the range.
float RangeFalloff(float aDistance, float aRange)
{
	const float ratio = aDistance / max(aRange, 1e-4f);
	const float window = saturate(1.0f - ratio * ratio * ratio * ratio);
	return window * window / max(aDistance * aDistance, 1.0f);
}

// One light record's contribution to a surface, for a light of aType (1
// directional, 2 point, 4 spot): directional lights shine along their
// direction, point lights fall off to their range, spot lights also fade
// between their inner and outer cones. A literal aType leaves only its own
// kind's code: the rasteriser runs both sides of a branch on the record.
float3 ShadeLightOfType(Surface aSurface, float3 aToEye, LightData aLight, int aType)
{
	if (aType == 1)
	{
		return ShadeLight(aSurface, aToEye, -normalize(aLight.Direction + 1e-6f), aLight.Color * aLight.Intensity);
	}
	const float3 toLight = aLight.Position - aSurface.Position;
	const float distance = length(toLight);
	const float3 direction = toLight / max(distance, 1e-4f);
	float attenuation = RangeFalloff(distance, aLight.Radius);
	if (aType == 4)
	{
		attenuation *= smoothstep(cos(aLight.OuterAngle), cos(aLight.InnerAngle), dot(-direction, normalize(aLight.Direction + 1e-6f)));
	}
	return ShadeLight(aSurface, aToEye, direction, aLight.Color * aLight.Intensity * attenuation);
}

// The same for a record of any kind.
float3 ShadeLightRecord(Surface aSurface, float3 aToEye, LightData aLight)
{
	return ShadeLightOfType(aSurface, aToEye, aLight, aLight.Type);
}
#endif
