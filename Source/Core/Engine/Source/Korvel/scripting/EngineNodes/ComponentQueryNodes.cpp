/*
 * Script nodes that read one value from an actor's component and then pass flow on. The hover node
 * uses ReadActorWith to check the actor and its UI button component before reading. The health
 * node goes through ScriptGameServices, which supplies the player controller type and the health
 * reader.
 */
#include <Korvel/scripting/EngineNodes/ComponentQueryNodes.h>

#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/ui/UIButtonComponent.h>

#include <CommonUtilities/Vector2.h>

using namespace EngineNodes;

SGNode_ComponentsGetUIButtonHoverLocation::SGNode_ComponentsGetUIButtonHoverLocation()
{
	AddExecPin("Input", In, false);
	AddDataPin("Actor", typeid(Korvel::Actor), In, false);
	AddExecPin("Output", Out, false);
	AddDataPin("Hover Location", typeid(CommonUtilities::Vector2<float>), Out, false);
}

ScriptGraphNodeResult SGNode_ComponentsGetUIButtonHoverLocation::Execute()
{
	Korvel::Actor actor;
	if (!ReadActorWith(*this, Korvel::GetComponentTypeID<Korvel::UIButtonComponent>(), EngineNodeMessages::InvalidActor,
			EngineNodeMessages::NoUIButtonComponent, actor))
		return ScriptGraphNodeResult::Failure();
	// Get() is used without a null check because ReadActorWith has already failed the node when
	// the actor lacks the component.
	const CommonUtilities::Vector2<float> location = Korvel::ComponentRef<Korvel::UIButtonComponent>(actor).Get()->GetHoverLocation();
	if (!SetPinData("Hover Location", location))
		return ScriptGraphNodeResult::Failure();
	return Continue(*this);
}

SGNode_ComponentsGetHealth::SGNode_ComponentsGetHealth()
{
	AddExecPin("Input", In, false);
	AddDataPin("Actor", typeid(Korvel::Actor), In, false);
	AddExecPin("Output", Out, false);
	AddDataPin("Health", typeid(int), Out, false);
}

ScriptGraphNodeResult SGNode_ComponentsGetHealth::Execute()
{
	Korvel::Actor actor;
	if (!GetPinData("Actor", actor))
		return ScriptGraphNodeResult::Failure();
	if (!actor.IsValid())
		return FailFormatted(EngineNodeMessages::InvalidActor);
	const Korvel::ScriptGameServices& game = Korvel::GetScriptGameServices();
	// Without a player controller registered by the game, no actor has one.
	if (!game.playerControllerType || !game.readPlayerHealth || !actor.GetScene()->HasComponent(actor.GetID(), *game.playerControllerType))
		return FailFormatted(EngineNodeMessages::NoPlayerController, ActorName(actor));
	// readPlayerHealth is only called once the actor is known to hold the registered controller
	// component; a failed pin write fails the node without a message.
	if (!SetPinData("Health", game.readPlayerHealth(actor)))
		return ScriptGraphNodeResult::Failure();
	return Continue(*this);
}
