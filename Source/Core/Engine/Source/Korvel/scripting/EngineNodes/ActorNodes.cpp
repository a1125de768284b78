/*
 * Script nodes that resolve actors by name and one that sets an actor active. The global and
 * player lookups send a GetActorEvent through the script layer stack and write the actor it
 * carries back to the "Actor" pin. The local lookup asks one live scene layer's scene. Each node
 * fails when an input pin can't be read or its output pin is absent.
 */
#include <Korvel/scripting/EngineNodes/ActorNodes.h>

#include <Korvel/core/QueryEvents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>

#include <string>

using namespace EngineNodes;
using Korvel::Actor;

namespace
{
	// The topmost scene layer that holds an actor of that name answers.
	Actor FindGlobalActor(std::string_view aName)
	{
		Korvel::GetActorEvent event{ std::string(aName) };
		// Without a layer stack nothing answers, and the event's default actor is written out.
		if (Korvel::LayerStack* stack = Korvel::GetScriptLayerStack())
			stack->OnEvent(event);
		return event.actor;
	}

	ScriptGraphNodeResult WriteActor(ScriptGraphNode& aNode, const Actor& aActor)
	{
		if (!aNode.SetPinData("Actor", aActor))
			return ScriptGraphNodeResult::Failure();
		return aNode.Finish();
	}

	ScriptGraphNodeResult GlobalLookup(ScriptGraphNode& aNode, std::string_view aName)
	{
		// Checked before dispatching, so a node without the output pin never starts a lookup.
		if (!aNode.HasPin("Actor"))
			return aNode.FailFormatted(EngineNodeMessages::SetPinMissing, "Actor");
		return WriteActor(aNode, FindGlobalActor(aName));
	}
}

SGNode_ActorGetGlobalActor::SGNode_ActorGetGlobalActor()
{
	AddDataPin("Name", typeid(std::string), In, false);
	AddDataPin("Actor", typeid(Actor), Out, false);
}

ScriptGraphNodeResult SGNode_ActorGetGlobalActor::Execute()
{
	std::string name;
	if (!GetPinData("Name", name))
		return ScriptGraphNodeResult::Failure();
	return GlobalLookup(*this, name);
}

SGNode_ActorGetPlayerActor::SGNode_ActorGetPlayerActor()
{
	AddDataPin("Actor", typeid(Actor), Out, false);
}

ScriptGraphNodeResult SGNode_ActorGetPlayerActor::Execute()
{
	return GlobalLookup(*this, "BP_Player");
}

SGNode_ActorGetLocalActor::SGNode_ActorGetLocalActor()
{
	AddDataPin("Layer", typeid(Korvel::Layer*), In, false);
	AddDataPin("Name", typeid(std::string), In, false);
	AddDataPin("Actor", typeid(Actor), Out, false);
}

ScriptGraphNodeResult SGNode_ActorGetLocalActor::Execute()
{
	Korvel::Layer* layer = nullptr;
	if (!GetPinData("Layer", layer))
		return ScriptGraphNodeResult::Failure();
	// Null when the layer is not live in the script layer stack or is not a scene layer; the layer
	// is checked before the name is read.
	Korvel::Scene* scene = SceneOfLiveLayer(layer);
	if (scene == nullptr)
		return FailFormatted(EngineNodeMessages::InvalidLayerInPin);
	std::string name;
	if (!GetPinData("Name", name))
		return ScriptGraphNodeResult::Failure();
	if (!HasPin("Actor"))
		return FailFormatted(EngineNodeMessages::SetPinMissing, "Actor");
	return WriteActor(*this, scene->GetActorByName(name));
}

SGNode_ActorSetActorActive::SGNode_ActorSetActorActive()
{
	AddExecPin("Input", In, false);
	AddDataPin("Actor", typeid(Actor), In, false);
	AddDataPin("Active", typeid(bool), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_ActorSetActorActive::Execute()
{
	Actor actor;
	bool active = false;
	if (!GetPinData("Actor", actor) || !GetPinData("Active", active))
		return ScriptGraphNodeResult::Failure();
	// An invalid actor fails the node with a message; only after that does the Active flag choose
	// between Activate and Deactivate.
	if (!actor.IsValid())
		return FailFormatted(EngineNodeMessages::InvalidActorInPin);
	if (active)
		actor.Activate();
	else
		actor.Deactivate();
	return Continue(*this);
}
