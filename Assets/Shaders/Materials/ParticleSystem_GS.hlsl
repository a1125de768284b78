#include "FrameBuffer.hlsli"
#include "ParticleInput.hlsli"

// Billboards: one camera-facing quad per particle point, turned by its angle.
[maxvertexcount(4)]
void main(point ParticleGeometryInput aInput[1], inout TriangleStream<ParticlePixelInput> aStream)
{
	const ParticleGeometryInput particle = aInput[0];
	const float4 viewPosition = mul(particle.Position, FB_View);
	float sine;
	float cosine;
	sincos(particle.SizeAngle.z, sine, cosine);
	const float2 halfSize = particle.SizeAngle.xy * 0.5f;

	const float2 corners[4] = { float2(-1.0f, 1.0f), float2(1.0f, 1.0f), float2(-1.0f, -1.0f), float2(1.0f, -1.0f) };
	[unroll]
	for (int i = 0; i < 4; ++i)
	{
		const float2 local = corners[i] * halfSize;
		const float2 rotated = float2(local.x * cosine - local.y * sine, local.x * sine + local.y * cosine);
		ParticlePixelInput vertex;
		vertex.Position = mul(viewPosition + float4(rotated, 0.0f, 0.0f), FB_Projection);
		vertex.Color = particle.Color;
		vertex.UV = SheetUV(float2(corners[i].x * 0.5f + 0.5f, 0.5f - corners[i].y * 0.5f), particle.Frame);
		vertex.ChannelMask = particle.ChannelMask;
		aStream.Append(vertex);
	}
}
