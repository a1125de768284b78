/*
 * Script nodes that trigger named events: in the node's own graph, on one actor's script
 * component, or on every script component of a live scene layer. The broadcast first takes a
 * snapshot of the actor IDs, then looks each component up again before triggering, because the
 * triggered graphs may change the pool during the loop.
 */
#include <Korvel/scripting/EngineNodes/CustomEventNodes.h>

#include <Korvel/components/ScriptComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>
#include <Korvel/scripting/ScriptGraph.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace EngineNodes;
using Korvel::Actor;
using Korvel::ScriptComponent;

namespace
{
	bool IsActorActive(Korvel::Scene& aScene, Korvel::ActorID aID)
	{
		// The scene's IsActorActive throws out_of_range for an ID it doesn't hold; the catch turns
		// that into false, so the broadcast skips the actor instead of unwinding.
		try
		{
			return aScene.IsActorActive(aID);
		}
		catch (const std::out_of_range&)
		{
			return false; // an actor the scene does not list is not active in it
		}
	}
}

SGNode_FlowControlCallCustom::SGNode_FlowControlCallCustom()
{
	AddExecPin("Input", In, false);
	AddDataPin("Event Name", typeid(std::string), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_FlowControlCallCustom::Execute()
{
	std::string name;
	if (!GetPinData("Event Name", name))
		return ScriptGraphNodeResult::Failure();
	ScriptGraph* graph = GetGraph();
	// A missing graph or an unknown entry point fails the node, with the event name in the
	// message.
	if (graph == nullptr || !graph->HasEntryPoint(name))
		return FailFormatted(EngineNodeMessages::NoCustomEvent, name);
	// The graph is running this node: the call waits behind the current chain.
	graph->RunEntryPoint(name, nullptr);
	return Continue(*this);
}

SGNode_FlowControlCallEvent::SGNode_FlowControlCallEvent()
{
	AddExecPin("Input", In, false);
	AddDataPin("Event Name", typeid(std::string), In, false);
	AddDataPin("Actor", typeid(Actor), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_FlowControlCallEvent::Execute()
{
	std::string name;
	Actor actor;
	if (!GetPinData("Event Name", name) || !GetPinData("Actor", actor))
		return ScriptGraphNodeResult::Failure();
	if (!actor.IsValid())
		return FailFormatted(EngineNodeMessages::InvalidActorInPin);
	if (!actor.HasComponent<ScriptComponent>())
		return FailFormatted(EngineNodeMessages::NoScriptComponent, ActorName(actor));
	// The pointer is used without a null check because HasComponent was checked just before.
	ScriptComponent* component = actor.GetComponent<ScriptComponent>();
	component->TriggerEvent(name, component->GetArguments());
	return Continue(*this);
}

SGNode_FlowControlBrodcastEvent::SGNode_FlowControlBrodcastEvent()
{
	AddExecPin("Input", In, false);
	AddDataPin("Event Name", typeid(std::string), In, false);
	AddDataPin("Layer", typeid(Korvel::Layer*), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_FlowControlBrodcastEvent::Execute()
{
	std::string name;
	Korvel::Layer* layer = nullptr;
	if (!GetPinData("Event Name", name) || !GetPinData("Layer", layer))
		return ScriptGraphNodeResult::Failure();
	Korvel::Scene* scene = SceneOfLiveLayer(layer);
	if (scene == nullptr)
		return FailFormatted(EngineNodeMessages::InvalidLayerInPin);

	// The actors first: the graphs this fires may add script components to
	// the scene, which moves the pool's components, or remove them.
	std::vector<Korvel::ActorID> actors;
	for (ScriptComponent& component : scene->GetPool<ScriptComponent>().GetComponents())
		actors.push_back(component.GetActor().GetID());
	for (const Korvel::ActorID id : actors)
	{
		// Looked up again by ID: a component removed by an earlier trigger gives null and is
		// skipped, and a component added during the loop is not in the list and gets no event.
		ScriptComponent* component = scene->GetPool<ScriptComponent>().Find(id);
		// Both the component and its actor must be active; an actor the scene no longer lists
		// counts as inactive.
		if (component != nullptr && component->IsActive() && IsActorActive(*scene, id))
			component->TriggerEvent(name, component->GetArguments());
	}
	return Continue(*this);
}
