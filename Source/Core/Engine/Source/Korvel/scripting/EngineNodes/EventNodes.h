#pragma once
// The engine's event nodes: the entry points that engine code fires by name
// (start, tick, keys, UI actions, UI buttons, triggers, shape hits and
// cutscenes). Their data outputs carry the arguments of the run.
#include <Korvel/scripting/ScriptGraphEventNode.h>

#include <cstdint>

class SGNode_EventTick : public ScriptGraphEventNode
{
public:
	SGNode_EventTick();
	std::string_view GetTitle() const override { return "Tick"; }
	std::string_view GetEventName() const override { return "TickEvent"; }
};

class SGNode_EventStart : public ScriptGraphEventNode
{
public:
	SGNode_EventStart();
	std::string_view GetTitle() const override { return "Begin Play"; }
	std::string_view GetEventName() const override { return "StartEvent"; }
};

class SGNode_EventUIButtonPress : public ScriptGraphEventNode
{
public:
	SGNode_EventUIButtonPress();
	std::string_view GetTitle() const override { return "UI Button Press"; }
	std::string_view GetEventName() const override { return "UIButtonPress"; }
};

// "On Enter" or "On Exit" by the run's argument "UI Button Enter".
class SGNode_EventUIButtonHovered : public ScriptGraphEventNode
{
public:
	SGNode_EventUIButtonHovered();
	std::string_view GetTitle() const override { return "UI Button Hovered"; }
	std::string_view GetEventName() const override { return "UIButtonHovered"; }
	ScriptGraphNodeResult Execute() override;
};

// "Enter" or "Exit" by the run's argument "TriggerEnter".
class SGNode_EventOnTrigger : public ScriptGraphEventNode
{
public:
	SGNode_EventOnTrigger();
	std::string_view GetTitle() const override { return "On Trigger"; }
	std::string_view GetEventName() const override { return "OnTrigger"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_EventOnShapeHit : public ScriptGraphEventNode
{
public:
	SGNode_EventOnShapeHit();
	std::string_view GetTitle() const override { return "On Shape Hit"; }
	std::string_view GetEventName() const override { return "OnShapeHit"; }
};

class SGNode_EventOnCutsceneBegin : public ScriptGraphEventNode
{
public:
	SGNode_EventOnCutsceneBegin();
	std::string_view GetTitle() const override { return "On Cutscene Begin"; }
	std::string_view GetEventName() const override { return "OnCutsceneBegin"; }
};

class SGNode_EventOnCutsceneEnd : public ScriptGraphEventNode
{
public:
	SGNode_EventOnCutsceneEnd();
	std::string_view GetTitle() const override { return "On Cutscene End"; }
	std::string_view GetEventName() const override { return "OnCutsceneEnd"; }
};

// A key's "Pressed", "Held" or "Released" this frame, by its Windows
// virtual-key code. Never registered itself: each key is a class of its own.
class SGNode_EventInput : public ScriptGraphEventNode
{
public:
	SGNode_EventInput();
	std::string_view GetCategory() const override { return "Events|Input"; }
	ScriptGraphNodeResult Execute() override;
	std::uint8_t GetKeyCode() const { return myKeyCode; }

protected:
	std::uint8_t myKeyCode = 0;
};

#define KORVEL_KEY_EVENT_NODE(Key, Code)                                                      \
	class SGNode_EventInput##Key : public SGNode_EventInput                                  \
	{                                                                                        \
	public:                                                                                  \
		SGNode_EventInput##Key() { myKeyCode = Code; }                                       \
		std::string_view GetTitle() const override { return "Input " #Key; }                \
		std::string_view GetEventName() const override { return "InputEvent" #Key; }       \
	};

KORVEL_KEY_EVENT_NODE(W, 0x57)
KORVEL_KEY_EVENT_NODE(A, 0x41)
KORVEL_KEY_EVENT_NODE(S, 0x53)
KORVEL_KEY_EVENT_NODE(D, 0x44)
KORVEL_KEY_EVENT_NODE(SPACE, 0x20)
KORVEL_KEY_EVENT_NODE(RETURN, 0x0D)
KORVEL_KEY_EVENT_NODE(ESCAPE, 0x1B)
#undef KORVEL_KEY_EVENT_NODE

// An input action's "Pressed", "Held" or "Released" this frame.
class SGNode_EventUIAction : public ScriptGraphEventNode
{
public:
	std::string_view GetCategory() const override { return "Events|Input|UI"; }
	ScriptGraphNodeResult Execute() override;

protected:
	// The direction events add a "Threshold" input and count only values
	// above it (0.1 at least); the others count values above 0.1 or below -1.
	SGNode_EventUIAction(std::string_view aAction, bool aDirection);

private:
	std::string_view myAction;
	bool myDirection;
};

#define KORVEL_UI_EVENT_NODE(Name, Title, Action, Direction)                                 \
	class SGNode_EventUI_##Name : public SGNode_EventUIAction                                \
	{                                                                                        \
	public:                                                                                  \
		SGNode_EventUI_##Name() : SGNode_EventUIAction(Action, Direction) {}                 \
		std::string_view GetTitle() const override { return Title; }                        \
		std::string_view GetEventName() const override { return "UI_" #Name; }              \
	};

KORVEL_UI_EVENT_NODE(Up, "UI Up", "UI Up", true)
KORVEL_UI_EVENT_NODE(Down, "UI Down", "UI Down", true)
KORVEL_UI_EVENT_NODE(Right, "UI Right", "UI Right", true)
KORVEL_UI_EVENT_NODE(Left, "UI Left", "UI Left", true)
KORVEL_UI_EVENT_NODE(Confirm, "UI Confirm", "UI Confirm", false)
KORVEL_UI_EVENT_NODE(Back, "UI Back", "UI Back", false)
KORVEL_UI_EVENT_NODE(Pause, "UI Pause", "Pause", false)
#undef KORVEL_UI_EVENT_NODE
