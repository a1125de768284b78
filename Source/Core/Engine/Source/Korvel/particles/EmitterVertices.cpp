// The vertices an emitter hands to the renderer: one per live particle for
// billboards and ribbons, four per trail segment for trails.
#include <Korvel/particles/Emitter.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		ParticleVertex MakeVertex(const Particle& aParticle, const CommonUtilities::Vector3<float>& aVelocity)
		{
			ParticleVertex vertex;
			vertex.Color = aParticle.Color;
			vertex.Velocity = aVelocity;
			vertex.Angle = aParticle.Rotation;
			vertex.Size = { aParticle.Size.x, aParticle.Size.y };
			vertex.ChannelMask = aParticle.ChannelMask;
			vertex.Index = aParticle.Frame;
			return vertex;
		}

		// Four per segment between recorded points; fewer than four points
		// draw nothing.
		size_t TrailVertexCount(const Particle& aParticle)
		{
			const int32_t count = std::min(aParticle.TrailCount, Particle::MaxTrailPoints);
			return count < 4 ? 0 : size_t(4) * size_t(count - 1);
		}
	}

	void Emitter::BuildBillboardVertices(std::vector<ParticleVertex>& aVertices)
	{
		// Reserved, then appended whole: each vertex is written once.
		const size_t count = std::min(LiveCount, MaxVertices - std::min(aVertices.size(), MaxVertices));
		aVertices.reserve(aVertices.size() + count);
		const Particle* particles = Particles.data();
		const bool local = IsLocal();
		for (size_t i = 0; i < count; ++i)
		{
			const Particle& particle = particles[i];
			const Vector3f position = local ? CommonUtilities::TransformPoint(particle.Position, WorldMatrix) : particle.Position;
			ParticleVertex vertex;
			vertex.Position = { position.x, position.y, position.z, 1.0f };
			vertex.Color = particle.Color;
			vertex.Velocity = local ? CommonUtilities::TransformDirection(particle.Velocity, WorldMatrix) : particle.Velocity;
			// Survivors of a step always have a lifetime above their age.
			vertex.Lifetime = particle.Lifetime > 0.0f ? 1.0f - particle.Age / particle.Lifetime : 0.0f;
			vertex.Angle = particle.Rotation;
			vertex.Size = { particle.Size.x, particle.Size.y };
			vertex.ChannelMask = particle.ChannelMask;
			vertex.Index = particle.Frame;
			aVertices.push_back(vertex);
		}
		VertexCount = static_cast<uint32_t>(count);
	}

	void Emitter::BuildTrailVertices(std::vector<ParticleVertex>& aVertices)
	{
		const size_t start = aVertices.size();
		const size_t room = MaxVertices - std::min(start, MaxVertices);
		// Room for what the trails hold (most particles may hold none yet),
		// counted in the same order as they are built.
		size_t needed = 0;
		for (size_t i = 0; i < LiveCount; ++i)
		{
			const size_t trail = TrailVertexCount(Particles[i]);
			if (needed + trail > room)
			{
				break;
			}
			needed += trail;
		}
		aVertices.reserve(start + needed);
		const bool local = IsLocal();
		Vector3f points[Particle::MaxTrailPoints + 2];
		for (size_t i = 0; i < LiveCount && aVertices.size() - start < needed; ++i)
		{
			const Particle& particle = Particles[i];
			const int32_t count = std::min(particle.TrailCount, Particle::MaxTrailPoints);
			if (count < 4)
			{
				continue;
			}
			// Oldest first; the particle itself closes the line twice.
			const int32_t first = count == Particle::MaxTrailPoints ? particle.TrailHead : 0;
			for (int32_t k = 0; k < count; ++k)
			{
				points[k] = particle.TrailPoints[(first + k) % Particle::MaxTrailPoints];
			}
			points[count] = particle.Position;
			points[count + 1] = particle.Position;
			if (local)
			{
				for (int32_t k = 0; k < count + 2; ++k)
				{
					points[k] = CommonUtilities::TransformPoint(points[k], WorldMatrix);
				}
			}
			const Vector3f velocity = local ? CommonUtilities::TransformDirection(particle.Velocity, WorldMatrix) : particle.Velocity;
			ParticleVertex vertex = MakeVertex(particle, velocity);
			const float scale = 1.0f / static_cast<float>(count);
			// Each segment from point k - 1 to point k, with its neighbours.
			for (int32_t k = 2; k <= count; ++k)
			{
				for (int32_t corner = k - 2; corner <= k + 1; ++corner)
				{
					vertex.Position = { points[corner].x, points[corner].y, points[corner].z, 1.0f };
					const float lifetime = static_cast<float>(corner) * scale;
					vertex.Lifetime = lifetime < 1.0f ? lifetime : 1.0f;
					aVertices.push_back(vertex);
				}
			}
		}
		VertexCount = static_cast<uint32_t>(aVertices.size() - start);
	}
}
