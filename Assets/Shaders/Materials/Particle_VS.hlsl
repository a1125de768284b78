#include "ParticleInput.hlsli"

// Particles arrive in world space; the geometry stage faces them to the camera.
ParticleGeometryInput main(ParticleVertexInput aInput)
{
	ParticleGeometryInput output;
	output.Position = float4(aInput.Position.xyz, 1.0f);
	output.Color = aInput.Color;
	output.SizeAngle = float4(aInput.Size, aInput.Angle, aInput.Lifetime);
	output.ChannelMask = aInput.ChannelMask;
	output.Frame = float(aInput.Index);
	return output;
}
