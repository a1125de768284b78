#include <Korvel/particles/ParticleSystem.h>

#include <Korvel/rendering/Renderer.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		constexpr uint32_t VertexStride = sizeof(ParticleVertex);
	}

	ParticleSystem::ParticleSystem() = default;
	ParticleSystem::~ParticleSystem() = default;

	ParticleSystem::ParticleSystem(const ParticleSystem& aOther)
		: myWorldMatrix(aOther.myWorldMatrix)
	{
		CopyEmittersFrom(aOther);
	}

	ParticleSystem& ParticleSystem::operator=(const ParticleSystem& aOther)
	{
		if (this != &aOther)
		{
			myWorldMatrix = aOther.myWorldMatrix;
			myEmitters.clear();
			CopyEmittersFrom(aOther);
		}
		return *this;
	}

	void ParticleSystem::CopyEmittersFrom(const ParticleSystem& aOther)
	{
		myEmitters.reserve(aOther.myEmitters.size());
		for (const std::shared_ptr<Emitter>& emitter : aOther.myEmitters)
		{
			myEmitters.push_back(std::make_shared<Emitter>(*emitter));
		}
	}

	void ParticleSystem::UpdateEmitterTransforms()
	{
		for (const std::shared_ptr<Emitter>& emitter : myEmitters)
		{
			emitter->WorldMatrix = emitter->GetLocalMatrix() * myWorldMatrix;
		}
	}

	void ParticleSystem::Restart()
	{
		for (const std::shared_ptr<Emitter>& emitter : myEmitters)
		{
			emitter->Rewind();
		}
	}

	bool ParticleSystem::IsFinished() const
	{
		for (const std::shared_ptr<Emitter>& emitter : myEmitters)
		{
			if (!emitter->IsFinished())
			{
				return false;
			}
		}
		return true;
	}

	size_t ParticleSystem::GetLiveCount() const
	{
		size_t live = 0;
		for (const std::shared_ptr<Emitter>& emitter : myEmitters)
		{
			live += emitter->LiveCount;
		}
		return live;
	}

	size_t ParticleSystem::GetHeldCount() const
	{
		size_t held = 0;
		for (const std::shared_ptr<Emitter>& emitter : myEmitters)
		{
			held += emitter->Particles.size();
		}
		return held;
	}

	void ParticleSystem::Update(float aDeltaTime, size_t aParticleBudget)
	{
		myVertices.clear();
		const size_t budget = std::min(aParticleBudget, MaxParticles);
		size_t live = GetLiveCount();
		size_t held = GetHeldCount();
		for (const std::shared_ptr<Emitter>& emitter : myEmitters)
		{
			// Each emitter may fill what the others leave of the budget, and
			// grow its pool into what their pools leave of the bound: pools
			// keep their size when their particles die.
			const size_t othersLive = live - emitter->LiveCount;
			const size_t othersHeld = held - emitter->Particles.size();
			emitter->ParticleLimit = std::min(budget > othersLive ? budget - othersLive : 0, MaxParticles > othersHeld ? MaxParticles - othersHeld : 0);
			emitter->WorldMatrix = emitter->GetLocalMatrix() * myWorldMatrix;
			emitter->Update(aDeltaTime);
			live = othersLive + emitter->LiveCount;
			held = othersHeld + emitter->Particles.size();
			if (emitter->RenderMode == EmitterRenderMode::Trail)
			{
				emitter->BuildTrailVertices(myVertices);
			}
			else
			{
				emitter->BuildBillboardVertices(myVertices);
			}
		}
		if (!myVertices.empty())
		{
			EnsureVertexBuffer();
		}
	}

	void ParticleSystem::EnsureVertexBuffer()
	{
		const uint64_t needed = uint64_t(myVertices.size()) * VertexStride;
		if (myVertexBuffer.IsCreated() && myVertexBuffer.mySize >= needed)
		{
			return;
		}
		Renderer* renderer = Renderer::Get();
		if (renderer == nullptr || renderer->GetDevice() == nullptr)
		{
			return;
		}
		Buffer grown;
		if (renderer->CreateVertexBuffer("ParticleVertexBuffer", VertexStride, GetVertexCount(), grown))
		{
			myVertexBuffer = std::move(grown);
		}
	}
}
