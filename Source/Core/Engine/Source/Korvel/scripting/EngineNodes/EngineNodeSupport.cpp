/*
 * Shared helpers for engine script nodes. They choose the layer stack that scripts talk to, move
 * calls onto that stack's owner thread, and resolve live layers, actor names and component-checked
 * actors from pins.
 */
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>

#include <Korvel/core/Application.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/SceneLayer.h>

#include <atomic>

namespace Korvel
{
	namespace
	{
		std::atomic<LayerStack*> ourLayerStack{ nullptr };
	}

	LayerStack* GetScriptLayerStack()
	{
		// A stack set explicitly takes priority; storing null falls back to the application's
		// stack, or to none when there is no application.
		if (LayerStack* stack = ourLayerStack.load())
			return stack;
		Application* application = Application::Get();
		return application != nullptr ? &application->GetLayerStack() : nullptr;
	}

	void SetScriptLayerStack(LayerStack* aStack)
	{
		ourLayerStack.store(aStack);
	}

	void RunOnMainThread(std::function<void()> aCall)
	{
		LayerStack* stack = GetScriptLayerStack();
		// With no stack the call runs at once on the calling thread; otherwise only the stack's
		// owner thread runs it inline, and other threads queue it.
		if (stack == nullptr || stack->IsOwnerThread())
			aCall();
		else
			stack->QueueCall(std::move(aCall));
	}
}

namespace EngineNodes
{
	Korvel::Scene* SceneOfLiveLayer(const Korvel::Layer* aLayer)
	{
		Korvel::Scene* scene = nullptr;
		if (Korvel::LayerStack* stack = Korvel::GetScriptLayerStack())
		{
			stack->VisitLive(aLayer, [&scene](Korvel::Layer& aLive) {
				if (auto* sceneLayer = dynamic_cast<Korvel::SceneLayer*>(&aLive))
					scene = sceneLayer->GetScene();
			});
		}
		return scene;
	}

	std::string_view ActorName(const Korvel::Actor& aActor)
	{
		const Korvel::Scene* scene = aActor.GetScene();
		return scene != nullptr ? scene->GetActorName(aActor.GetID()) : std::string_view();
	}

	bool ReadActorWith(ScriptGraphNode& aNode, Korvel::ComponentTypeID aType, std::string_view aInvalid, std::string_view aMissing,
		Korvel::Actor& aOut)
	{
		// A pin that can't be read returns false without a message of its own.
		if (!aNode.GetPinData("Actor", aOut))
			return false;
		if (!aOut.IsValid())
		{
			aNode.FailFormatted(aInvalid);
			return false;
		}
		// The result of FailFormatted is dropped here; on false, callers return their own Failure.
		if (aOut.GetScene() == nullptr || !aOut.GetScene()->HasComponent(aOut.GetID(), aType))
		{
			aNode.FailFormatted(aMissing, ActorName(aOut));
			return false;
		}
		return true;
	}

}
