#include "ParticleBand.hlsli"

// Trails: a line list with adjacency, four points per segment of a particle's
// recorded path (the point before, the segment's two ends, the point after),
// so each trail is drawn apart from the next particle's.
[maxvertexcount(4)]
void main(lineadj ParticleGeometryInput aInput[4], inout TriangleStream<ParticlePixelInput> aStream)
{
	AppendBandSegment(aInput, aStream);
}
