#pragma once
#include <Korvel/particles/Emitter.h>
#include <Korvel/particles/ParticleVertex.h>
#include <Korvel/rendering/Buffer.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace Korvel
{
	// One placed particle effect: a world transform, its emitters in order,
	// and the vertex array (with its dynamic vertex buffer) all emitters are
	// drawn from. Assets keep one as a template; components and the VFX
	// manager play copies of it. Updated and read for drawing on the main
	// thread.
	//
	// For the renderer: after Update, GetVertexData holds GetVertexCount
	// vertices, emitter after emitter (each emitter's VertexCount of them),
	// and the vertex buffer ("ParticleVertexBuffer", 80-byte stride) is large
	// enough for them; writing the vertices into it and drawing each
	// emitter's range with its material instance is the frame's work.
	class ParticleSystem
	{
	public:
		using Vector3f = CommonUtilities::Vector3<float>;
		using Matrix4x4f = CommonUtilities::Matrix4x4<float>;

		// Most live particles all emitters of one system hold together, and
		// most particle records their pools hold together, dead ones
		// included: births past it are dropped. With the vertex bound
		// (Emitter::MaxVertices) this is the one allowance a placed copy
		// holds, whatever its emitter count, module count and render modes:
		// 320 bytes a record (8 more for noting the dead and at most 36 for
		// the working arrays its modules share, ParticleScratch.h), 80 a
		// vertex, about 116 MB.
		static constexpr size_t MaxParticles = size_t(1) << 18;
		// Most emitters a file gives one system: each costs its object and
		// its first pool (16 KB) in the template and in every copy.
		static constexpr size_t MaxEmitters = 256;

		ParticleSystem();
		// A copy has new emitters copied from the source's (sharing their
		// modules and material instances), the same transform, and a vertex
		// array and buffer of its own (empty, not created).
		ParticleSystem(const ParticleSystem& aOther);
		// Takes the source's transform and new copies of its emitters; keeps
		// its own vertex array and buffer.
		ParticleSystem& operator=(const ParticleSystem& aOther);
		ParticleSystem(ParticleSystem&&) noexcept = default;
		ParticleSystem& operator=(ParticleSystem&&) noexcept = default;
		~ParticleSystem();

		// Reads a particle-system file. False, with a line on stdout and the
		// system as it was, when the file cannot be read or is malformed. A
		// file whose bursts add up to more than MaxParticles loads, with a
		// line saying that births past the bound are dropped; one with more
		// than MaxEmitters emitters keeps the first ones, with a line.
		bool Load(const std::filesystem::path& aPath);

		void SetTransform(const Matrix4x4f& aTransform) { myWorldMatrix = aTransform; }
		// Replaces only the translation.
		void SetPosition(const Vector3f& aPosition) { myWorldMatrix.SetTranslation(aPosition); }
		const Matrix4x4f& GetTransform() const { return myWorldMatrix; }
		// Each emitter's world matrix from the system's, without simulating.
		void UpdateEmitterTransforms();
		// Every emitter back to the start of its first cycle, without particles.
		void Restart();
		// Every emitter finished (true without emitters).
		bool IsFinished() const;
		// One frame: every emitter's step, then the vertices of all of them.
		// No births take the system past aParticleBudget live particles, nor
		// its pools past MaxParticles records.
		void Update(float aDeltaTime, size_t aParticleBudget = MaxParticles);
		// Live particles of all emitters.
		size_t GetLiveCount() const;

		const std::vector<ParticleVertex>& GetVertexData() const { return myVertices; }
		uint32_t GetVertexCount() const { return static_cast<uint32_t>(myVertices.size()); }
		const std::vector<std::shared_ptr<Emitter>>& GetEmitters() const { return myEmitters; }
		std::vector<std::shared_ptr<Emitter>>& GetEmitters() { return myEmitters; }
		Buffer& GetVertexBuffer() { return myVertexBuffer; }
		const Buffer& GetVertexBuffer() const { return myVertexBuffer; }

	private:
		void CopyEmittersFrom(const ParticleSystem& aOther);
		// Particle records the emitters' pools hold, live or not.
		size_t GetHeldCount() const;
		// Grows the vertex buffer to the vertex array when a renderer with a
		// device exists; it never shrinks.
		void EnsureVertexBuffer();

		Buffer myVertexBuffer;
		Matrix4x4f myWorldMatrix;
		std::vector<ParticleVertex> myVertices;
		std::vector<std::shared_ptr<Emitter>> myEmitters;
	};
}
