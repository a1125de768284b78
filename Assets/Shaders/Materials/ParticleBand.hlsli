#ifndef PARTICLE_BAND_HLSLI
#define PARTICLE_BAND_HLSLI
#include "FrameBuffer.hlsli"
#include "ParticleInput.hlsli"

// The band's direction at a point: from the point before it to the one after,
// so two segments meeting there share their edge; where those coincide, the
// segment's own direction.
float3 BandDirection(float3 aBefore, float3 aAfter, float3 aSegment)
{
	const float3 across = aAfter - aBefore;
	return dot(across, across) > 1e-8f ? across : aSegment;
}

// One quad of a camera-facing band from point 1 to point 2; points 0 and 3
// only steer its ends. The band is each point's size x wide, across both its
// direction and the line of sight. U runs along the band with the points'
// lifetime value, V across it; the first point's frame picks the sheet tile
// of the whole quad so a tile never smears into the next.
void AppendBandSegment(ParticleGeometryInput aPoints[4], inout TriangleStream<ParticlePixelInput> aStream)
{
	float3 view[4];
	[unroll]
	for (int i = 0; i < 4; ++i)
		view[i] = mul(aPoints[i].Position, FB_View).xyz;
	const float3 segment = view[2] - view[1];
	if (dot(segment, segment) < 1e-8f)
		return;
	const float3 directions[2] = { BandDirection(view[0], view[2], segment), BandDirection(view[1], view[3], segment) };

	[unroll]
	for (int end = 0; end < 2; ++end)
	{
		const ParticleGeometryInput ending = aPoints[1 + end];
		const float3 at = view[1 + end];
		// The camera sits at the view space origin.
		float3 side = cross(directions[end], -at);
		side = dot(side, side) > 1e-12f ? normalize(side) : float3(0.0f, 1.0f, 0.0f);
		side *= ending.SizeAngle.x * 0.5f;
		// Lower edge first: the same winding as the billboards.
		[unroll]
		for (int edge = 0; edge < 2; ++edge)
		{
			const float sign = edge == 0 ? -1.0f : 1.0f;
			ParticlePixelInput vertex;
			vertex.Position = mul(float4(at + side * sign, 1.0f), FB_Projection);
			vertex.Color = ending.Color;
			vertex.UV = SheetUV(float2(ending.SizeAngle.w, edge == 0 ? 1.0f : 0.0f), aPoints[1].Frame);
			vertex.ChannelMask = ending.ChannelMask;
			aStream.Append(vertex);
		}
	}
}
#endif
