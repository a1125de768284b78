#include <Korvel/particles/VFXManager.h>

#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/rendering/RenderQueue.h>

#include <utility>

namespace Korvel
{
	namespace
	{
		constexpr size_t ReservedInstances = 256;
	}

	VFXManager& VFXManager::Get()
	{
		static VFXManager manager;
		return manager;
	}

	void VFXManager::Init()
	{
		myInstances.reserve(ReservedInstances);
	}

	void VFXManager::RegisterEffect(std::string_view aName, const std::filesystem::path& aPath, bool aLoop)
	{
		if (myTemplates.find(aName) != myTemplates.end())
		{
			return;
		}
		ParticleSystem system;
		// A file that does not load (it says why) leaves the system empty.
		system.Load(aPath);
		for (const std::shared_ptr<Emitter>& emitter : system.GetEmitters())
		{
			emitter->Loop = aLoop;
		}
		myTemplates.emplace(std::string(aName), system);
	}

	bool VFXManager::IsEffectRegistered(std::string_view aName) const
	{
		return FindTemplate(aName) != nullptr;
	}

	const ParticleSystem* VFXManager::FindTemplate(std::string_view aName) const
	{
		const auto found = myTemplates.find(aName);
		return found == myTemplates.end() ? nullptr : &found->second;
	}

	void VFXManager::Play(EffectInstance&& aInstance)
	{
		aInstance.System.Restart();
		myInstances.push_back(std::move(aInstance));
	}

	void VFXManager::PlayEffectAtPosition(std::string_view aName, const CommonUtilities::Vector3<float>& aPosition)
	{
		const ParticleSystem* effect = FindTemplate(aName);
		if (effect == nullptr)
		{
			return;
		}
		EffectInstance instance{ *effect, {} };
		instance.System.SetPosition(aPosition);
		Play(std::move(instance));
	}

	void VFXManager::PlayEffectAtTransform(std::string_view aName, const CommonUtilities::Matrix4x4<float>& aTransform)
	{
		const ParticleSystem* effect = FindTemplate(aName);
		if (effect == nullptr)
		{
			return;
		}
		EffectInstance instance{ *effect, {} };
		instance.System.SetTransform(aTransform);
		instance.System.UpdateEmitterTransforms();
		Play(std::move(instance));
	}

	void VFXManager::PlayEffectWithCallback(std::string_view aName, EffectTransformCallback aCallback)
	{
		const ParticleSystem* effect = FindTemplate(aName);
		if (effect == nullptr)
		{
			return;
		}
		EffectInstance instance{ *effect, std::move(aCallback) };
		CommonUtilities::Matrix4x4<float> transform;
		if (instance.TransformCallback && instance.TransformCallback(transform))
		{
			instance.System.SetTransform(transform);
			instance.System.UpdateEmitterTransforms();
		}
		Play(std::move(instance));
	}

	void VFXManager::PlayAttachedEffect(std::string_view aName, const ComponentRef<TransformComponent>& aTransform)
	{
		PlayEffectWithCallback(aName,
			[aTransform](CommonUtilities::Matrix4x4<float>& aMatrix)
			{
				const TransformComponent* transform = aTransform.GetScene() != nullptr ? aTransform.Get() : nullptr;
				if (transform == nullptr)
				{
					return false;
				}
				aMatrix = transform->GetLocalMatrix();
				return true;
			});
	}

	void VFXManager::Update(float aDeltaTime)
	{
		size_t live = 0;
		for (const EffectInstance& instance : myInstances)
		{
			live += instance.System.GetLiveCount();
		}
		for (size_t i = 0; i < myInstances.size();)
		{
			EffectInstance& instance = myInstances[i];
			const size_t others = live - instance.System.GetLiveCount();
			if (instance.TransformCallback)
			{
				CommonUtilities::Matrix4x4<float> transform;
				if (instance.TransformCallback(transform))
				{
					instance.System.SetTransform(transform);
					instance.System.UpdateEmitterTransforms();
				}
				else
				{
					// What it followed is gone: it stays where it was and plays out.
					instance.TransformCallback = nullptr;
					for (const std::shared_ptr<Emitter>& emitter : instance.System.GetEmitters())
					{
						emitter->Emitting = false;
					}
				}
			}
			instance.System.Update(aDeltaTime, MaxParticles > others ? MaxParticles - others : 0);
			live = others + instance.System.GetLiveCount();
			if (instance.System.IsFinished())
			{
				// The last instance takes this slot and is updated next.
				if (i + 1 != myInstances.size())
				{
					myInstances[i] = std::move(myInstances.back());
				}
				myInstances.pop_back();
				continue;
			}
			++i;
		}
	}

	void VFXManager::Clear()
	{
		myInstances.clear();
	}

	void VFXManager::Submit(RenderQueue& aQueue)
	{
		for (EffectInstance& instance : myInstances)
		{
			aQueue.SubmitParticleSystem(&instance.System);
		}
	}
}
