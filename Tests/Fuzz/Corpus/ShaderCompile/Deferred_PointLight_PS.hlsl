#ifndef DEFERRED_LIGHT_PASS_HLSLI
#define DEFERRED_LIGHT_PASS_HLSLI
#ifndef FULL_SCREEN_HLSLI
#define FULL_SCREEN_HLSLI
// What "FullTexture_VS" hands the full-screen pixel shaders.
struct FullScreenPixel
{
	float4 Position : SV_Position;
	float2 UV : TEXCOORD0;
};
#endif

#ifndef FRAME_BUFFER_HLSLI
#define FRAME_BUFFER_HLSLI
// "Frame Buffer", 176 bytes at b0: the camera of the pass. Matrices are
// written row by row for row vectors (a point times the matrix).
cbuffer FrameBuffer : register(b0)
{
	row_major float4x4 FB_View;
	row_major float4x4 FB_Projection;
	float3 FB_CameraPosition;
	float FB_TotalTime;
	float FB_DeltaTime;
	int FB_ShadowLightSlot;
	int2 FB_ClientSize;
	int2 FB_BackBufferSize;
	float FB_NearPlane;
	float FB_FarPlane;
};
#endif

#ifndef BATCH_LIGHTS_HLSLI
#define BATCH_LIGHTS_HLSLI
#ifndef LIGHT_BATCH_INDEX_BUFFER_HLSLI
#define LIGHT_BATCH_INDEX_BUFFER_HLSLI
// "Light Batch Index Buffer", 48 bytes at b11: eight light slots packed as
// two int4 (an int array would take a register per element), then the count,
// whether the environment map is one colour at every level and face, and
// how many point lights follow the counted ones in the list (the first
// lighting pass can add them, see AmbientDirectionalPass.hlsli).
cbuffer LightBatchIndexBuffer : register(b11)
{
	int4 LBI_Slots[2];
	int LBI_Count;
	int LBI_FlatEnvironment;
	int LBI_PointCount;
	int LBI_Pad2;
};

int LBI_Slot(int aIndex) { return LBI_Slots[aIndex / 4][aIndex % 4]; }
#endif

#ifndef LIGHT_BUFFER_HLSLI
#define LIGHT_BUFFER_HLSLI
// "Light Buffer", 15360 bytes at b4: 60 LightData records of 256 bytes.
struct LightData
{
	float3 Color;
	float Intensity;
	float3 Position;
	int Type; // 1 directional, 2 point, 4 spot
	float3 Direction;
	float InnerAngle;
	float OuterAngle;
	float Radius;
	int CastsShadows;
	int Reserved;
	row_major float4x4 Projection;
	row_major float4x4 View;
	row_major float4x4 ShadowMatrix;
};

cbuffer LightBuffer : register(b4)
{
	LightData LB_Lights[60];
};
#endif


// The lighting passes look their shadows up before the light loop, in a loop
// over the list's shadow casters alone. llvmpipe runs both sides of every
// branch for a block of pixels, so a lookup under "if the light casts
// shadows" inside the light loop would cost every light of the list as much
// as a caster; a loop is left once no pixel of the block has work in it.

// Bit k set when list entry k casts shadows.
uint ListShadowCasters()
{
	uint casters = 0;
	for (int k = 0; k < LBI_Count; ++k)
	{
		if (LB_Lights[LBI_Slot(k)].CastsShadows != 0)
		{
			casters |= 1u << uint(k);
		}
	}
	return casters;
}

// Bit k set when list entry aFirst + k (of aCount from aFirst), a point or
// spot light, can reach aPosition: within its range (at the range itself and
// past it its falloff is exactly 0).
uint ListLightsReachingFrom(float3 aPosition, int aFirst, int aCount)
{
	uint reaching = 0;
	for (int k = 0; k < aCount; ++k)
	{
		const LightData light = LB_Lights[LBI_Slot(aFirst + k)];
		const float3 toLight = light.Position - aPosition;
		if (dot(toLight, toLight) <= light.Radius * light.Radius * 1.0001f)
		{
			reaching |= 1u << uint(k);
		}
	}
	return reaching;
}

// The same for the whole list.
uint ListLightsReaching(float3 aPosition)
{
	return ListLightsReachingFrom(aPosition, 0, LBI_Count);
}

// Takes the lowest set bit out of aBits and returns its index: a list
// position (the pixels that run the loop body with no bit left get 7, so
// that no array is indexed past its end).
uint TakeLowestBit(inout uint aBits)
{
	const uint k = min(firstbitlow(aBits), 7u);
	aBits &= aBits - 1;
	return k;
}
#endif

#ifndef GBUFFER_SURFACE_HLSLI
#define GBUFFER_SURFACE_HLSLI
#ifndef GBUFFER_TEXTURES_HLSLI
#define GBUFFER_TEXTURES_HLSLI
// The G-buffer as the lighting passes read it (t0 to t6), ambient occlusion
// at t7, the environment and BRDF lookup for the whole frame.
Texture2D GB_Albedo : register(t0);
Texture2D GB_PixelNormal : register(t1);
Texture2D GB_NormalMap : register(t2);
Texture2D GB_Material : register(t3);
Texture2D GB_Effects : register(t4);
Texture2D GB_VertexNormal : register(t5);
Texture2D GB_WorldPosition : register(t6);
Texture2D AmbientOcclusion : register(t7);
TextureCube EnvironmentMap : register(t98);
Texture2D BrdfLookup : register(t99);
#endif

#ifndef PBR_HLSLI
#define PBR_HLSLI
#ifndef COMMON_HLSLI
#define COMMON_HLSLI
// Samplers bound for the whole frame (s0 to s8) and the frame-wide textures.
SamplerState TrilinearWrap : register(s0);
SamplerState TrilinearClamp : register(s1);
SamplerState PointWrap : register(s2);
SamplerState PointClamp : register(s3);
SamplerState LinearWrap : register(s4);
SamplerState LinearClamp : register(s5);
SamplerComparisonState ShadowSampler : register(s6);
SamplerState LinearPointWrap : register(s7);
SamplerState LinearPointClamp : register(s8);

static const float PI = 3.14159265f;

float Luminance(float3 aColor) { return dot(aColor, float3(0.2126f, 0.7152f, 0.0722f)); }
#endif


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


// The G-buffer as the deferred materials pack it: albedo (alpha 1 where
// geometry was drawn), the shaded normal, material (r ambient occlusion,
// g roughness, b metalness), emissive colour, the vertex normal and the world
// position (w: object id). A pixel without geometry keeps the cleared zeros.
// Read at a full-screen pass's pixel (its SV_Position) on a target of the
// G-buffer's size: the pixel's own texels, loaded without a sampler's work.
bool ReadSurfaceAt(float4 aPixel, out Surface aSurface)
{
	const int3 texel = int3(aPixel.xy, 0);
	const float4 albedo = GB_Albedo.Load(texel);
	const float4 material = GB_Material.Load(texel);
	aSurface.Albedo = albedo.rgb;
	aSurface.Normal = normalize(GB_PixelNormal.Load(texel).xyz + 1e-6f);
	aSurface.Position = GB_WorldPosition.Load(texel).xyz;
	aSurface.Occlusion = material.r;
	aSurface.Roughness = clamp(material.g, 0.04f, 1.0f);
	aSurface.Metalness = material.b;
	return albedo.a > 0.0f;
}
#endif

#ifndef SHADOWS_HLSLI
#define SHADOWS_HLSLI
#ifndef CASCADE_BUFFER_HLSLI
#define CASCADE_BUFFER_HLSLI
// "Cascade Buffer", 256 bytes at b5: shadow matrices of the three cascades,
// the two split distances, which cascades' block minima are current (bit k
// for cascade k, as a float) and each cascade's map (x: side in texels, y:
// its layer, zw: left and top texel of its square in the layer).
cbuffer CascadeBuffer : register(b5)
{
	row_major float4x4 CB_ShadowMatrices[3];
	float CB_Split0;
	float CB_Split1;
	float CB_MinimaValid;
	float CB_Pad1;
	float4 CB_CascadeMaps[3];
};
#endif


// The shadow maps the lighting passes sample: one per spot light of the
// pass's list (by list position), one cube per point light of the list, and
// the shadow directional light's three cascades (squares in the layers of
// one array, CB_CascadeMaps). All are depth maps compared
// through the comparison sampler, which already blends the four texels
// around a point (a 2 x 2 percentage-closer filter in hardware).
Texture2D SpotShadowMaps[8] : register(t100);
TextureCube PointShadowMaps[8] : register(t108);
Texture2DArray CascadeShadowMaps : register(t116);
// The nearest depth of each 8 x 8 block of the array's texels, the layers'
// grids stacked from the top; current for the cascades CB_MinimaValid names.
Texture2D CascadeMinima : register(t117);

// Depth offsets against self-shadowing. The maps hold the casters' back
// faces, so small ones suffice.
static const float FlatShadowBias = 0.0002f;
static const float PerspectiveShadowBias = 0.00002f;

// The 3 x 3 filter below made with a quarter of the texel reads, on one
// cascade's map. The nine bilinear comparisons, one texel apart, cover the
// 4 x 4 texels around the point and weigh them 1 - f, 1, 1 and f along each
// axis (f the point's place between texel centres): four gathers of 2 x 2
// depths read those sixteen texels once, where the nine samples read
// thirty-six, and the same comparisons with the same weights make the same
// sum. It adds up the weights of the comparisons that find the point in
// shadow and takes them from 1, so a point all find lit gets 1 exactly.
// aCoord is on the cascade's map (0 to 1), aMap its side in texels (x), layer
// (y) and square's left and top texel (zw); texels past the square's edges
// are its border, at depth 1. One gather a pass of a loop: llvmpipe runs a
// loop's first pass for a block of pixels and leaves the loop once no pixel
// of the block needs another, so a block whose points all skip the filter
// (aGathers 0) pays for one gather, not four. Only for the array named in the
// code: llvmpipe's compiler crashes on a gather from a map picked at run time.
float FilterCascadeShadowGathered(float3 aCoord, float4 aMap, float aBias, uint aGathers)
{
	uint width, height, layers, levels;
	CascadeShadowMaps.GetDimensions(0, width, height, layers, levels);
	const float2 texel = 1.0f / float2(width, height);
	const float2 size = aMap.xx;
	// Texel i0 is the left (upper) one of a bilinear sample at the point;
	// the gathers are centred on the corners between texels i0 - 1 and i0,
	// and i0 + 1 and i0 + 2.
	const float2 place = aCoord.xy * size - 0.5f;
	const float2 first = floor(place);
	const float2 f = place - first;
	const float2 corner = (aMap.zw + first + 1.0f) * texel;
	const float depth = aCoord.z - aBias;
	float shadowed = 0.0f;
	[loop]
	for (uint quadrant = 0u; quadrant < aGathers; ++quadrant)
	{
		// Left or right, upper or lower pair of texel columns and rows.
		const bool2 far = bool2((quadrant & 1u) != 0u, (quadrant & 2u) != 0u);
		const float2 toward = far ? float2(1.0f, 1.0f) : float2(-1.0f, -1.0f);
		const float4 depths = CascadeShadowMaps.Gather(PointClamp, float3(corner + toward * texel, aMap.y));
		// The pair's first texel, and the weights of its two texels.
		const float2 index = first + (far ? float2(1.0f, 1.0f) : float2(-1.0f, -1.0f));
		const float2 weightNear = far ? float2(1.0f, 1.0f) : 1.0f - f;
		const float2 weightFar = far ? f : float2(1.0f, 1.0f);
		const bool2 insideNear = index >= 0.0f && index < size;
		const bool2 insideFar = index + 1.0f >= 0.0f && index + 1.0f < size;
		// Gather order: w (i, j), z (i + 1, j), x (i, j + 1), y (i + 1, j + 1).
		const bool4 inside = bool4(insideNear.x && insideFar.y, insideFar.x && insideFar.y, insideFar.x && insideNear.y, insideNear.x && insideNear.y);
		const float4 weights = float4(weightNear.x * weightFar.y, weightFar.x * weightFar.y, weightFar.x * weightNear.y, weightNear.x * weightNear.y);
		const float4 lit = inside ? float4(depth <= depths) : float4(depth <= 1.0f, depth <= 1.0f, depth <= 1.0f, depth <= 1.0f);
		shadowed += dot(1.0f - lit, weights);
	}
	const bool outside = any(aCoord.xy < 0.0f) || any(aCoord.xy > 1.0f) || aCoord.z > 1.0f;
	return outside ? 1.0f : 1.0f - shadowed / 9.0f;
}

// Percentage-closer filtering over a 3 x 3 grid of texels: the fraction of
// the nine (filtered) comparisons that find the point nearer than the
// caster. Outside the map is lit.
float FilterFlatShadow(Texture2D aMap, float3 aCoord, float aBias)
{
	uint width, height, levels;
	aMap.GetDimensions(0, width, height, levels);
	const float2 texel = 1.0f / float2(width, height);
	float lit = 0.0f;
	[unroll]
	for (int y = -1; y <= 1; ++y)
	{
		[unroll]
		for (int x = -1; x <= 1; ++x)
		{
			lit += aMap.SampleCmpLevelZero(ShadowSampler, aCoord.xy + float2(x, y) * texel, aCoord.z - aBias);
		}
	}
	const bool outside = any(aCoord.xy < 0.0f) || any(aCoord.xy > 1.0f) || aCoord.z > 1.0f;
	return outside ? 1.0f : lit / 9.0f;
}

// Whether the cascade filter at aCoord would find every one of its sixteen
// texels at aDepth or farther: the nearest depth of the 8 x 8 blocks they
// lie in (at most two along each axis) is no nearer than aDepth. Texels past
// the square's edges count as the border (depth 1) in the filter; here they
// are the blocks beside it, no farther than 1, which can only say no.
bool CascadeSurelyLit(float3 aCoord, float4 aMap, float aDepth)
{
	uint width, height;
	CascadeMinima.GetDimensions(width, height);
	const float2 first = floor(aCoord.xy * aMap.xx - 0.5f);
	const float2 block = floor((aMap.zw + first - 1.0f) / 8.0f) + float2(0.0f, aMap.y * float(width));
	const float4 nearest = CascadeMinima.Gather(PointClamp, (block + 1.0f) / float2(width, height));
	return aDepth <= min(min(nearest.x, nearest.y), min(nearest.z, nearest.w));
}

// The shadow directional light at a world position: the cascade whose
// slice of the camera's depth holds the point, picked by selects of its
// coordinates and map and then filtered once (llvmpipe runs both sides
// of every branch, and filtering each cascade to keep one tripled the
// reads). Where the cascade's block minima are current and say the point
// is lit, the filter is left out: a block of pixels that all are skips it.
// The minima are looked up whether current or not (both sides run); where
// not, at one fixed place, which stays in cache.
float DirectionalShadow(float3 aPosition)
{
	const float depth = mul(float4(aPosition, 1.0f), FB_View).z;
	const float4 coord0 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[0]);
	const float4 coord1 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[1]);
	const float4 coord2 = mul(float4(aPosition, 1.0f), CB_ShadowMatrices[2]);
	const bool near0 = depth < CB_Split0;
	const bool near1 = depth < CB_Split1;
	const float4 coord = near0 ? coord0 : (near1 ? coord1 : coord2);
	const float4 map = near0 ? CB_CascadeMaps[0] : (near1 ? CB_CascadeMaps[1] : CB_CascadeMaps[2]);
	const uint cascade = near0 ? 0u : (near1 ? 1u : 2u);
	const bool current = ((uint(CB_MinimaValid) >> cascade) & 1u) != 0u;
	const bool lit = current && CascadeSurelyLit(current ? coord.xyz : float3(0.5f, 0.5f, 0.5f), current ? map : CB_CascadeMaps[0],
		coord.z - FlatShadowBias);
	return FilterCascadeShadowGathered(coord.xyz, map, FlatShadowBias, lit ? 0u : 4u);
}

// A spot light's shadow through its shadow matrix (view, projection and
// texture bias).
float SpotShadow(Texture2D aMap, LightData aLight, float3 aPosition)
{
	const float4 coord = mul(float4(aPosition, 1.0f), aLight.ShadowMatrix);
	// Behind the light is outside the map.
	const float3 mapped = coord.w > 0.0f ? coord.xyz / coord.w : float3(-1.0f, -1.0f, 0.0f);
	return FilterFlatShadow(aMap, mapped, PerspectiveShadowBias);
}

// A point light's shadow: the cube map is looked up along the direction from
// the light in the light's space; the depth to compare is what the light's
// projection makes of the distance along the face's axis. Five comparisons,
// the centre and four around it about one texel apart, are averaged.
float PointShadow(TextureCube aMap, LightData aLight, float3 aPosition)
{
	const float3 direction = mul(float4(aPosition, 1.0f), aLight.View).xyz;
	const float axis = max(abs(direction.x), max(abs(direction.y), abs(direction.z)));
	const float depth = aLight.Projection[2][2] + aLight.Projection[3][2] / max(axis, 1e-4f) - PerspectiveShadowBias;
	uint size, height, levels;
	aMap.GetDimensions(0, size, height, levels);
	// Two directions across the one from the light, one texel long at the face.
	const float3 side = normalize(cross(direction, abs(direction.y) < 0.9f * axis ? float3(0, 1, 0) : float3(1, 0, 0))) * (2.0f * axis / float(size));
	const float3 across = normalize(cross(direction, side)) * (2.0f * axis / float(size));
	float lit = aMap.SampleCmpLevelZero(ShadowSampler, direction, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction + side, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction - side, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction + across, depth);
	lit += aMap.SampleCmpLevelZero(ShadowSampler, direction - across, depth);
	return lit / 5.0f;
}
#endif


// The lighting passes: the renderer lists in the Light Batch Index Buffer
// only the batch's lights of the pass's kind, in batch order, and binds a
// point or spot light's shadow map at its place in that list. The kind is
// a literal in each pass, so no pass carries another kind's code.

// The directional lights of the list added up in order; the one whose
// record says it casts (only the frame's shadow light does) is dimmed by
// the cascades. Without aShadows the pass has no shadow lookup at all: the
// renderer draws it for a list without the shadow light.
float3 DirectionalLights(Surface aSurface, float3 aToEye, bool aShadows)
{
	const float shadow = aShadows ? DirectionalShadow(aSurface.Position) : 1.0f;
	float3 result = float3(0.0f, 0.0f, 0.0f);
	[loop]
	for (int k = 0; k < LBI_Count; ++k)
	{
		const LightData light = LB_Lights[LBI_Slot(k)];
		result += ShadeLightOfType(aSurface, aToEye, light, 1) * (light.CastsShadows != 0 ? shadow : 1.0f);
	}
	return result;
}

// List entry aEntry's shadow at aPosition, a light of aType (2 point: its
// cube map, 4 spot: its map).
float EntryShadow(int aType, uint aEntry, float3 aPosition)
{
	const LightData light = LB_Lights[LBI_Slot(int(aEntry))];
	if (aType == 2)
	{
		return PointShadow(PointShadowMaps[aEntry], light, aPosition);
	}
	return SpotShadow(SpotShadowMaps[aEntry], light, aPosition);
}

// The point (aType 2) or spot (4) lights of the list, a light that casts
// shadows dimmed by its shadow. Only the lights that reach the pixel are
// shaded and looked up, in list order: one out of range adds exactly
// nothing (its falloff is 0).
float3 LocalLights(Surface aSurface, float3 aToEye, int aType, bool aShadows)
{
	const uint reaching = ListLightsReaching(aSurface.Position);
	float lit[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
	if (aShadows)
	{
		uint casters = ListShadowCasters() & reaching;
		[loop]
		while (casters != 0)
		{
			const uint k = TakeLowestBit(casters);
			lit[k] = EntryShadow(aType, k, aSurface.Position);
		}
	}
	float3 result = float3(0.0f, 0.0f, 0.0f);
	uint lights = reaching;
	[loop]
	while (lights != 0)
	{
		const uint i = TakeLowestBit(lights);
		result += ShadeLightOfType(aSurface, aToEye, LB_Lights[LBI_Slot(int(i))], aType) * lit[i];
	}
	return result;
}

// One lighting pass of the lights of aType (1 directional, 2 point, 4 spot),
// added to the lit scene.
float4 LightPass(FullScreenPixel aInput, int aType, bool aShadows)
{
	Surface surface;
	if (!ReadSurfaceAt(aInput.Position, surface))
	{
		discard;
	}
	const float3 toEye = normalize(FB_CameraPosition - surface.Position);
	const float3 result = aType == 1 ? DirectionalLights(surface, toEye, aShadows) : LocalLights(surface, toEye, aType, aShadows);
	return float4(result, 1.0f);
}
#endif


// The point lights of the batch (type 2), added to the lit scene;
// a light that casts shadows is dimmed by its cube map.
float4 main(FullScreenPixel aInput) : SV_Target
{
	return LightPass(aInput, 2, true);
}
