/*
 * Builds the engine's event nodes. Each constructor adds the exits and data outputs of one event.
 * The nodes built with false, which are the hover, trigger, key and UI action nodes, add their own
 * exits and override Execute to choose one. The nodes built with true define no Execute here. Key
 * and UI action nodes share ExitByState, which asks three lambdas in a fixed order and leaves
 * through the first that answers true. Key nodes query by key code, and UI action nodes query by
 * action name with bounds built from their "Threshold" input.
 */
#include <Korvel/scripting/EngineNodes/EventNodes.h>

#include <Korvel/ecs/Actor.h>
#include <Korvel/input/Input.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>

#include <CommonUtilities/Vector3.h>

#include <limits>

using namespace EngineNodes;

namespace
{
	// Pressed this frame, else held, else released this frame, else no exit.
	template <class Pressed, class Held, class Released>
	ScriptGraphNodeResult ExitByState(ScriptGraphNode& aNode, Pressed aPressed, Held aHeld, Released aReleased)
	{
		// The order decides: in a frame where more than one query is true, only the first exit in
		// the order Pressed, Held, Released is taken.
		if (aPressed())
			return aNode.ExitViaPin("Pressed", Code::Finished);
		if (aHeld())
			return aNode.ExitViaPin("Held", Code::Finished);
		if (aReleased())
			return aNode.ExitViaPin("Released", Code::Finished);
		// When no query is true, the node finishes without an exit, so nothing after it runs in
		// that frame.
		return aNode.Finish();
	}

	void AddStateExits(ScriptGraphNode& aNode)
	{
		// These names must match the strings ExitByState exits through.
		aNode.AddExecPin("Pressed", Out, false);
		aNode.AddExecPin("Held", Out, false);
		aNode.AddExecPin("Released", Out, false);
	}
}

SGNode_EventTick::SGNode_EventTick()
	: ScriptGraphEventNode(true)
{
	AddDataPin("Delta Time", typeid(float), Out, false);
}

SGNode_EventStart::SGNode_EventStart()
	: ScriptGraphEventNode(true)
{
	AddDataPin("Self", typeid(Korvel::Actor), Out, false);
}

SGNode_EventUIButtonPress::SGNode_EventUIButtonPress()
	: ScriptGraphEventNode(true)
{
}

SGNode_EventUIButtonHovered::SGNode_EventUIButtonHovered()
	: ScriptGraphEventNode(false)
{
	AddExecPin("On Enter", Out, false);
	AddExecPin("On Exit", Out, false);
}

ScriptGraphNodeResult SGNode_EventUIButtonHovered::Execute()
{
	bool entered = false;
	// The argument must exist and hold a bool. If not, ReadExecuteArgument has already reported
	// the failure with the argument's name, and only the failure result is returned here.
	if (!ReadExecuteArgument(*this, "UI Button Enter", entered))
		return ScriptGraphNodeResult::Failure();
	// true leaves through "On Enter" and false through "On Exit".
	return ExitViaPin(entered ? "On Enter" : "On Exit", Code::Finished);
}

SGNode_EventOnTrigger::SGNode_EventOnTrigger()
	: ScriptGraphEventNode(false)
{
	AddExecPin("Enter", Out, false);
	AddExecPin("Exit", Out, false);
	AddDataPin("Hit By", typeid(Korvel::Actor), Out, false);
}

ScriptGraphNodeResult SGNode_EventOnTrigger::Execute()
{
	bool entered = false;
	// Same pattern as the hover node, with the run's argument "TriggerEnter" choosing "Enter" or
	// "Exit".
	if (!ReadExecuteArgument(*this, "TriggerEnter", entered))
		return ScriptGraphNodeResult::Failure();
	return ExitViaPin(entered ? "Enter" : "Exit", Code::Finished);
}

SGNode_EventOnShapeHit::SGNode_EventOnShapeHit()
	: ScriptGraphEventNode(true)
{
	AddDataPin("World Normal", typeid(CommonUtilities::Vector3<float>), Out, false);
	AddDataPin("Local Normal", typeid(CommonUtilities::Vector3<float>), Out, false);
	AddDataPin("Hit By", typeid(Korvel::Actor), Out, false);
}

SGNode_EventOnCutsceneBegin::SGNode_EventOnCutsceneBegin()
	: ScriptGraphEventNode(true)
{
	AddDataPin("Cutscene Layer", typeid(Korvel::Layer*), Out, false);
}

SGNode_EventOnCutsceneEnd::SGNode_EventOnCutsceneEnd()
	: ScriptGraphEventNode(true)
{
}

SGNode_EventInput::SGNode_EventInput()
	: ScriptGraphEventNode(false)
{
	AddStateExits(*this);
}

ScriptGraphNodeResult SGNode_EventInput::Execute()
{
	// Copied into a local so that each lambda captures a plain byte by value.
	const std::uint8_t key = myKeyCode;
	return ExitByState(
		*this, [key] { return Korvel::Input::IsKeyPressed(key); }, [key] { return Korvel::Input::IsKeyHeld(key); },
		[key] { return Korvel::Input::IsKeyReleased(key); });
}

SGNode_EventUIAction::SGNode_EventUIAction(std::string_view aAction, bool aDirection)
	: ScriptGraphEventNode(false)
	, myAction(aAction)
	, myDirection(aDirection)
{
	AddStateExits(*this);
	// Only direction nodes get the pin, and Execute reads it only when myDirection is set, so the
	// two must stay in step.
	if (aDirection)
		AddDataPin("Threshold", typeid(float), In, false);
}

ScriptGraphNodeResult SGNode_EventUIAction::Execute()
{
	// Defaults for the nodes without a direction; a direction node replaces both below.
	float above = 0.1f;
	float below = -1.0f;
	if (myDirection)
	{
		float threshold = 0.0f;
		if (!GetPinData("Threshold", threshold))
			return ScriptGraphNodeResult::Failure();
		// A threshold that is not a number counts as the smallest.
		above = threshold > 0.1f ? threshold : 0.1f;
		// With below at minus infinity, no value can fall below it, so a direction node counts
		// only values above its threshold.
		below = -std::numeric_limits<float>::infinity();
	}
	const std::string_view action = myAction;
	// The lambdas capture action, above and below by reference. This is sound only because
	// ExitByState calls them before this function returns.
	return ExitByState(
		*this, [&] { return Korvel::Input::IsActionPressed(action, above, below); },
		[&] { return Korvel::Input::IsActionHeld(action, above, below); },
		[&] { return Korvel::Input::IsActionReleased(action, above, below); });
}
