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
