#include "ParticleBand.hlsli"

// Ribbons: the emitter's particles in birth order as one line strip with
// adjacency; each segment becomes a quad between two neighbouring particles,
// so the first and the last particle only steer the ribbon's ends.
[maxvertexcount(4)]
void main(lineadj ParticleGeometryInput aInput[4], inout TriangleStream<ParticlePixelInput> aStream)
{
	AppendBandSegment(aInput, aStream);
}
