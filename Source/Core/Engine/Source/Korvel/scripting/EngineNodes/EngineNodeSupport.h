#pragma once
// What the engine's script nodes share: their messages, the reads they make
// beyond the typed pin access of the node base, the checks of an "Actor"
// input, and where they find the running engine.
#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/ComponentTypeID.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphNode.h>

#include <functional>
#include <string_view>

namespace Korvel
{
	class Layer;
	class LayerStack;
	class Scene;

	// The layer stack the nodes queue into and look actors up through: the
	// running application's, unless a program without an application (a
	// tool, a test) has set its own.
	LayerStack* GetScriptLayerStack();
	// Null gives the application's back.
	void SetScriptLayerStack(LayerStack* aStack);

	// Runs aCall at once on the layer stack's own thread (the main thread);
	// on any other thread (a level loader, a delay worker) queues it for the
	// main thread, which makes it between two frames. Without a layer stack
	// it runs at once.
	void RunOnMainThread(std::function<void()> aCall);
}

namespace EngineNodeMessages
{
	// The last placeholder is always the node's title.
	inline constexpr std::string_view InvalidLayerInPin = "Invalid layer in pin data! | {}";
	inline constexpr std::string_view InvalidLayer = "Invalid Layer! | {}";
	inline constexpr std::string_view InvalidActorInPin = "Invalid actor in pin data! | {}";
	inline constexpr std::string_view InvalidActor = "Invalid Actor in pin data! | {}";
	inline constexpr std::string_view NoScriptComponent = "Actor '{}' dose not have a ScriptComponent! | {}";
	inline constexpr std::string_view NoTransformComponent = "Actor '{}' dose not have a TransformComponent! | {}";
	inline constexpr std::string_view NoUIButtonComponent = "Actor '{}' dose not have a UIButtonComponent! | {}";
	inline constexpr std::string_view NoUIMultiSpriteComponent = "Actor '{}' dose not have a UIMultiSpriteComponent! | {}";
	inline constexpr std::string_view NoPlayerController = "Actor '{}' dose not have a PlayerController! | {}";
	inline constexpr std::string_view NoCustomEvent = "No custom event exists with name {}! | {}";
	inline constexpr std::string_view ExecuteArgument = "Failed to get '{}' execute argument! | {}";
	inline constexpr std::string_view SetPinMissing = "Failed to set '{}' pin! That pin does not exist! | {}";
	// Beyond the engine nodes' own texts: what is missing in a program that
	// has not started that part of the engine.
	inline constexpr std::string_view NoLayerStack = "No layer stack is running! | {}";
	inline constexpr std::string_view NoWindow = "No window is open! | {}";
	inline constexpr std::string_view NoRenderer = "No renderer is running! | {}";
	inline constexpr std::string_view NoGameLayer = "The game has not given the engine a game layer to play levels in! | {}";
}

namespace EngineNodes
{
	using Code = ScriptGraphNodeResult::Code;
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;

	// Leaves through the node's "Output".
	inline ScriptGraphNodeResult Continue(ScriptGraphNode& aNode)
	{
		return aNode.ExitViaPin("Output", Code::Finished);
	}

	// An event node's argument of this run, by name; a missing one or one of
	// another type fails the node.
	template <class T>
	bool ReadExecuteArgument(ScriptGraphEventNode& aNode, std::string_view aName, T& aOut)
	{
		const ScriptGraphValue* value = aNode.GetExecuteArguments().Find(aName);
		if (value == nullptr || !value->Holds<T>())
		{
			aNode.FailFormatted(EngineNodeMessages::ExecuteArgument, aName);
			return false;
		}
		aOut = value->Get<T>();
		return true;
	}

	// The scene of a scene layer (scene, level, game or UI layer) that is
	// still on the script layer stack or queued for it; null for a null,
	// popped or unknown pointer and for layers without a scene.
	Korvel::Scene* SceneOfLiveLayer(const Korvel::Layer* aLayer);

	// The actor's name in its scene, empty when it has none.
	std::string_view ActorName(const Korvel::Actor& aActor);

	// Reads "Actor" and checks that it is valid and has a component of
	// aType; on false the node has failed with the message of the failing
	// step (aInvalid, or aMissing with the actor's name).
	bool ReadActorWith(ScriptGraphNode& aNode, Korvel::ComponentTypeID aType, std::string_view aInvalid, std::string_view aMissing,
		Korvel::Actor& aOut);

}
