#pragma once
#include <Korvel/particles/ParticleSystem.h>

#include <CommonUtilities/Hash.h>
#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	class RenderQueue;
	class TransformComponent;
	template <typename T>
	class ComponentRef;

	// Asked every frame for an effect's world matrix: writes it and returns
	// true, or returns false once what it follows is gone.
	using EffectTransformCallback = std::function<bool(CommonUtilities::Matrix4x4<float>&)>;

	struct EffectInstance
	{
		ParticleSystem System;
		// Empty for an effect placed once.
		EffectTransformCallback TransformCallback;
	};

	// Plays fire-and-forget particle effects by name: game code registers a
	// file once under an effect name, then plays copies of it at a point, a
	// transform or following something; the manager updates each instance
	// and removes it once every emitter has finished. Main thread only.
	class VFXManager
	{
	public:
		// Most live particles of all instances together: an instance's
		// births past what the others leave are dropped.
		static constexpr size_t MaxParticles = size_t(1) << 19;

		static VFXManager& Get();

		// Room for 256 instances, so ordinary play calls do not allocate.
		void Init();

		// The first registration of a name wins. A file that does not load
		// registers an effect without emitters, which plays nothing. Every
		// emitter of the effect loops or not as aLoop says.
		void RegisterEffect(std::string_view aName, const std::filesystem::path& aPath, bool aLoop);
		bool IsEffectRegistered(std::string_view aName) const;

		// Unknown names play nothing.
		void PlayEffectAtPosition(std::string_view aName, const CommonUtilities::Vector3<float>& aPosition);
		void PlayEffectAtTransform(std::string_view aName, const CommonUtilities::Matrix4x4<float>& aTransform);
		void PlayEffectWithCallback(std::string_view aName, EffectTransformCallback aCallback);
		// Follows the actor's transform (its local matrix) until the actor or
		// its transform is gone; then the effect stops emitting and plays out.
		void PlayAttachedEffect(std::string_view aName, const ComponentRef<TransformComponent>& aTransform);

		// Moves followed effects, updates every instance (within the
		// manager's particle bound) and removes the finished ones (order is
		// not kept).
		void Update(float aDeltaTime);
		// Removes every instance; the registered effects stay.
		void Clear();

		// Every instance's particle system into the frame's queue, in instance
		// order. The queue keeps pointers into the instances, so none may be
		// played or removed until the frame is recorded.
		void Submit(RenderQueue& aQueue);

		const std::vector<EffectInstance>& GetInstances() const { return myInstances; }

	private:
		VFXManager() = default;

		// The registered effect of that name, or null.
		const ParticleSystem* FindTemplate(std::string_view aName) const;
		void Play(EffectInstance&& aInstance);

		std::unordered_map<std::string, ParticleSystem, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myTemplates;
		std::vector<EffectInstance> myInstances;
	};
}
