#include <Korvel/particles/Emitter.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		constexpr size_t InitialPoolSize = 50;
		constexpr float DegreesToRadians = 0.017453292f;
		// A jump farther than this in one step is a teleport, not travel.
		constexpr float TeleportDistance = 100.0f;

		std::shared_ptr<MaterialInstanceAsset> MakeDefaultInstance()
		{
			std::shared_ptr<MaterialAsset> parent = AssetManager::Get()->GetAsset<MaterialAsset>("M_DefaultParticle");
			if (!parent)
			{
				return nullptr;
			}
			auto instance = std::make_shared<MaterialInstanceAsset>();
			instance->SetParent("MI_ParticleSprites", std::move(parent));
			return instance;
		}
	}

	Emitter::Emitter()
		: Particles(InitialPoolSize)
		, Material(MakeDefaultInstance())
	{
	}

	Emitter::~Emitter() = default;

	size_t Emitter::GetSpawnCount(float aDeltaTime)
	{
		PlayTime += aDeltaTime;
		size_t count = 0;
		if (SpawnRate > 0.0f)
		{
			SpawnAccumulator += aDeltaTime;
			const float interval = 1.0f / SpawnRate;
			while (SpawnAccumulator >= interval && count < MaxLiveParticles)
			{
				SpawnAccumulator -= interval;
				++count;
			}
			// A rate too high to count (or an interval the accumulator cannot
			// step down by) gives up what remains.
			if (count == MaxLiveParticles)
			{
				SpawnAccumulator = 0.0f;
			}
		}
		for (Burst& burst : Bursts)
		{
			if (!burst.Fired && burst.Time <= PlayTime)
			{
				// A negative count adds nothing.
				count += static_cast<size_t>(std::max(burst.Count, 0));
				burst.Fired = true;
			}
		}
		if (PlayTime >= Duration)
		{
			if (!Loop)
			{
				return 0;
			}
			PlayTime -= Duration;
			SpawnAccumulator = 0.0f;
			for (Burst& burst : Bursts)
			{
				burst.Fired = false;
			}
		}
		return count;
	}

	void Emitter::Update(float aDeltaTime)
	{
		SheetTiles[0] = 1;
		SheetTiles[1] = 1;

		const Vector3f position = WorldMatrix.GetTranslation();
		if (FirstStep)
		{
			PreviousPosition = position;
			FirstStep = false;
		}
		float travelled = (position - PreviousPosition).Length();
		if (travelled > TeleportDistance)
		{
			DistanceAccumulator = 0.0f;
			Velocity = {};
			travelled = 0.0f;
		}
		if (aDeltaTime > 0.0f)
		{
			Velocity = (position - PreviousPosition) / aDeltaTime;
		}

		size_t rateCount = GetSpawnCount(aDeltaTime);
		size_t distanceCount = 0;
		if (RateOverDistance > 0.0f)
		{
			DistanceAccumulator += travelled;
			const float spacing = 100.0f / RateOverDistance;
			while (DistanceAccumulator >= spacing && distanceCount < MaxLiveParticles)
			{
				DistanceAccumulator -= spacing;
				++distanceCount;
			}
			if (distanceCount == MaxLiveParticles)
			{
				DistanceAccumulator = 0.0f;
			}
		}
		if (!Emitting || (!Loop && PlayTime >= Duration))
		{
			rateCount = 0;
			distanceCount = 0;
		}

		// Births beyond the pool's limit are dropped, distance births first.
		const size_t limit = std::min(ParticleLimit, MaxLiveParticles);
		const size_t room = limit - std::min(LiveCount, limit);
		rateCount = std::min(rateCount, room);
		distanceCount = std::min(distanceCount, room - rateCount);

		const size_t born = rateCount + distanceCount;
		if (born > 0)
		{
			const size_t first = AllocateParticles(born);
			const Matrix4x4f spawnTransform = IsLocal() ? Matrix4x4f() : WorldMatrix;
			for (const std::shared_ptr<ParticleModule>& module : Modules)
			{
				module->InitParticles(Particles, first, born);
				module->Spawn(Particles, first, born, spawnTransform);
			}
			if (!IsLocal())
			{
				for (size_t i = 0; i < rateCount; ++i)
				{
					Particles[first + i].Position += position;
				}
				// Spread along the path since the last step, neither end included.
				const Vector3f path = position - PreviousPosition;
				const float parts = static_cast<float>(distanceCount + 1);
				for (size_t k = 1; k <= distanceCount; ++k)
				{
					Particles[first + rateCount + k - 1].Position += PreviousPosition + path * (static_cast<float>(k) / parts);
				}
			}
		}
		PreviousPosition = position;

		uint32_t* tiles = SheetTiles;
		for (const std::shared_ptr<ParticleModule>& module : Modules)
		{
			module->UpdateOverLife(Particles, LiveCount, aDeltaTime);
			module->UpdateWithScratch(Particles, LiveCount, WorldMatrix, aDeltaTime, myScratch);
			module->UpdateRenderData(Particles, LiveCount, tiles, aDeltaTime);
		}

		IntegrateParticles(aDeltaTime);
		RemoveDeadParticles();
	}

	void Emitter::IntegrateParticles(float aDeltaTime)
	{
		// One pass moves, ages and judges each particle; the removal then
		// visits only the dead.
		myDeadIndices.clear();
		Particle* particles = Particles.data();
		for (size_t i = 0; i < LiveCount; ++i)
		{
			Particle& particle = particles[i];
			particle.Position += particle.Velocity * aDeltaTime;
			particle.Age += aDeltaTime;
			if (!(particle.Lifetime > particle.Age && particle.Alive))
			{
				myDeadIndices.push_back(i);
			}
		}
	}

	size_t Emitter::AllocateParticles(size_t aCount)
	{
		const size_t needed = LiveCount + aCount;
		if (needed > Particles.size())
		{
			// Growth stops at the limit: the pool is what a burst can cost.
			const size_t grown = static_cast<size_t>(1.5f * static_cast<float>(Particles.size()));
			Particles.resize(std::max(needed, std::min(grown, std::min(ParticleLimit, MaxLiveParticles))));
		}

		Vector3f inherited = Velocity * InheritVelocityScale;
		if (IsLocal() && InheritVelocityScale > 0.0f)
		{
			inherited = { inherited.Dot(WorldMatrix.GetRight()), inherited.Dot(WorldMatrix.GetUp()), inherited.Dot(WorldMatrix.GetForward()) };
		}

		const size_t first = LiveCount;
		for (size_t i = first; i < needed; ++i)
		{
			Particle& particle = Particles[i];
			particle.Position = {};
			particle.Velocity = inherited;
			particle.Color = { 1.0f, 1.0f, 1.0f, 1.0f };
			particle.Size = { 1.0f, 1.0f, 1.0f };
			particle.Age = 0.0f;
			particle.Lifetime = 0.0f;
			particle.Alive = true;
			particle.Frame = 0;
			particle.TrailHead = 0;
			particle.TrailCount = 0;
			particle.TrailTimer = 0.0f;
		}
		LiveCount = needed;
		return first;
	}

	void Emitter::RemoveDeadParticles()
	{
		if (myDeadIndices.empty())
		{
			return;
		}
		if (IsRibbon)
		{
			// Survivors move down in order: the pool stays in birth order.
			size_t kept = myDeadIndices.front();
			size_t next = 0;
			for (size_t i = kept; i < LiveCount; ++i)
			{
				if (next < myDeadIndices.size() && myDeadIndices[next] == i)
				{
					++next;
					continue;
				}
				Particles[kept++] = Particles[i];
			}
			LiveCount = kept;
			return;
		}
		// From the last dead down, each dead slot takes the last live
		// particle: the same order of moves as walking the whole pool from its
		// end, since every slot above the one being filled holds a survivor.
		for (size_t k = myDeadIndices.size(); k-- > 0;)
		{
			const size_t dead = myDeadIndices[k];
			Particles[dead].Alive = false;
			if (dead != LiveCount - 1)
			{
				Particles[dead] = Particles[LiveCount - 1];
			}
			--LiveCount;
		}
	}

	Emitter::Matrix4x4f Emitter::GetLocalMatrix() const
	{
		Matrix4x4f matrix = Matrix4x4f::CreateRotationAroundZ(LocalRotation.z * DegreesToRadians) *
			Matrix4x4f::CreateRotationAroundY(LocalRotation.y * DegreesToRadians) *
			Matrix4x4f::CreateRotationAroundX(LocalRotation.x * DegreesToRadians);
		matrix.SetTranslation(LocalPosition);
		return matrix;
	}

	void Emitter::Rewind()
	{
		PlayTime = 0.0f;
		SpawnAccumulator = 0.0f;
		DistanceAccumulator = 0.0f;
		LiveCount = 0;
		VertexCount = 0;
		for (Burst& burst : Bursts)
		{
			burst.Fired = false;
		}
	}

	bool Emitter::IsFinished() const
	{
		return !Loop && PlayTime >= Duration && LiveCount == 0;
	}

	void Emitter::RebuildMaterialPipeline()
	{
		Renderer* renderer = Renderer::Get();
		if (!Material || renderer == nullptr || renderer->GetDevice() == nullptr)
		{
			return;
		}
		Korvel::Material& material = Material->GetMaterial();
		const MaterialPSO pso = material.GetPSO();
		// A refused build keeps the pipeline the instance had.
		renderer->CreateMaterialPipeline(pso, material);
	}

	void Emitter::SetRenderMode(uint8_t aMode)
	{
		RenderMode = static_cast<EmitterRenderMode>(aMode);
		const char* geometryShader = nullptr;
		uint8_t topology = 0;
		switch (RenderMode)
		{
		case EmitterRenderMode::Billboard: geometryShader = "ParticleSystem_GS"; topology = 1; break;
		case EmitterRenderMode::Ribbon: geometryShader = "Ribbon_GS"; topology = 11; break;
		case EmitterRenderMode::Trail: geometryShader = "Trail_GS"; topology = 10; break;
		default: break;
		}
		if (geometryShader != nullptr)
		{
			IsRibbon = RenderMode == EmitterRenderMode::Ribbon;
			if (Material)
			{
				MaterialPSO& pso = Material->GetMaterial().GetPSO();
				if (std::shared_ptr<ShaderAsset> shader = AssetManager::Get()->GetAsset<ShaderAsset>(geometryShader))
				{
					pso.GeometryShader = std::move(shader);
				}
				pso.PrimitiveTopology = topology;
			}
		}
		RebuildMaterialPipeline();
	}

	void Emitter::SetBlendMode(uint8_t aMode)
	{
		BlendMode = static_cast<EmitterBlendMode>(aMode);
		if (!Material)
		{
			return;
		}
		MaterialPSO& pso = Material->GetMaterial().GetPSO();
		switch (BlendMode)
		{
		case EmitterBlendMode::Alpha: pso.BlendMode = static_cast<uint8_t>(Korvel::BlendMode::Alpha); break;
		case EmitterBlendMode::Additive: pso.BlendMode = static_cast<uint8_t>(Korvel::BlendMode::Additive); break;
		case EmitterBlendMode::Opaque: pso.BlendMode = static_cast<uint8_t>(Korvel::BlendMode::Opaque); break;
		default: break;
		}
		RebuildMaterialPipeline();
	}

	void Emitter::SetMaterialParent(const std::shared_ptr<MaterialAsset>& aParent)
	{
		if (Material && aParent)
		{
			Material->SetParent("MI_ParticleSprites", aParent);
		}
	}

	void Emitter::SetTexture(const std::shared_ptr<TextureAsset>& aTexture)
	{
		if (!aTexture)
		{
			return;
		}
		if (!Material)
		{
			Material = MakeDefaultInstance();
		}
		if (Material)
		{
			Material->GetMaterial().SetTexture("albedotexture", aTexture);
		}
	}
}
