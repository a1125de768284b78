// The engine's node vocabulary as graph documents name it: every class under
// its registered name, in registration order, with its title, category and
// pins in declaration order.
#include "EngineNodeTestSupport.h"

#include <Korvel/scripting/EngineNodes/EventNodes.h>

using namespace EngineNodeTest;

namespace
{
	// One registered engine node class: its registered name, title, menu category and pins,
	// compared against a freshly made node.
	struct Row
	{
		const char* name;
		const char* title;
		const char* category;
		// ">Name" exec input, "Name>" exec output, ">Name:Type" data input,
		// "Name:Type>" data output.
		const char* pins;
	};

	// Key-style rows share this list of three exec outputs; the direction rows add a Threshold
	// float input after them.
	const char* const KeyPins = "Pressed> Held> Released>";
	const char* const DirectionPins = "Pressed> Held> Released> >Threshold:Float";
	const char* const GetterPins = ">Input >Actor:Actor Output>";

	// The rows must follow the registry order exactly, starting at the entry right after the
	// "Layer" type. The test walks the registry and this table in step, so inserting or reordering
	// a registration means editing this table in the same place.
	const Row theRows[] = {
		{ "SGNode_EventTick", "Tick", "Events", "Output> Delta Time:Float>" },
		{ "SGNode_EventStart", "Begin Play", "Events", "Output> Self:Actor>" },
		{ "SGNode_EventUIButtonPress", "UI Button Press", "Events", "Output>" },
		{ "SGNode_EventUIButtonHovered", "UI Button Hovered", "Events", "On Enter> On Exit>" },
		{ "SGNode_EventOnTrigger", "On Trigger", "Events", "Enter> Exit> Hit By:Actor>" },
		{ "SGNode_EventOnShapeHit", "On Shape Hit", "Events", "Output> World Normal:Vector3f> Local Normal:Vector3f> Hit By:Actor>" },
		{ "SGNode_EventOnCutsceneBegin", "On Cutscene Begin", "Events", "Output> Cutscene Layer:Layer>" },
		{ "SGNode_EventOnCutsceneEnd", "On Cutscene End", "Events", "Output>" },
		{ "SGNode_EventInputW", "Input W", "Events|Input", KeyPins },
		{ "SGNode_EventInputA", "Input A", "Events|Input", KeyPins },
		{ "SGNode_EventInputS", "Input S", "Events|Input", KeyPins },
		{ "SGNode_EventInputD", "Input D", "Events|Input", KeyPins },
		{ "SGNode_EventInputSPACE", "Input SPACE", "Events|Input", KeyPins },
		{ "SGNode_EventInputRETURN", "Input RETURN", "Events|Input", KeyPins },
		{ "SGNode_EventInputESCAPE", "Input ESCAPE", "Events|Input", KeyPins },
		{ "SGNode_EventUI_Up", "UI Up", "Events|Input|UI", DirectionPins },
		{ "SGNode_EventUI_Down", "UI Down", "Events|Input|UI", DirectionPins },
		{ "SGNode_EventUI_Right", "UI Right", "Events|Input|UI", DirectionPins },
		{ "SGNode_EventUI_Left", "UI Left", "Events|Input|UI", DirectionPins },
		{ "SGNode_EventUI_Confirm", "UI Confirm", "Events|Input|UI", KeyPins },
		{ "SGNode_EventUI_Back", "UI Back", "Events|Input|UI", KeyPins },
		{ "SGNode_EventUI_Pause", "UI Pause", "Events|Input|UI", KeyPins },
		{ "SGNode_FlowControlCallCustom", "Call Custom", "Flow Control", ">Input >Event Name:String Output>" },
		{ "SGNode_FlowControlCallEvent", "Call Event", "Flow Control", ">Input >Event Name:String >Actor:Actor Output>" },
		{ "SGNode_FlowControlBrodcastEvent", "Brodcast Event", "Flow Control", ">Input >Event Name:String >Layer:Layer Output>" },
		{ "SGNode_LayerAddCanvas", "Add Canvas", "Layer", ">Input >Canvas Name:String Output> Layer:Layer>" },
		{ "SGNode_LayerAddCutscene", "Add Cutscene", "Layer", ">Input >Video Name:String >Script Name:String Output> Layer:Layer>" },
		{ "SGNode_LayerSetGameLevel", "Set Game Level", "Layer", ">Input >Level Name:String Output> Layer:Layer>" },
		{ "SGNode_LayerSetCanvasUpdateBlock", "Make Canvas Blocks Underling Update", "Layer", ">Input >Layer:Layer >Blocking:Boolean Output>" },
		{ "SGNode_LayerSetCanvasRenderWhenBlocked", "Make Canvas Renders When Blocked", "Layer",
			">Input >Layer:Layer >Render When Blocked:Boolean Output>" },
		{ "SGNode_LayerSkipVideo", "Skip Video", "Layer", ">Input >Video Layer:Layer Output>" },
		{ "SGNode_LayerPopLayer", "Pop Layer", "Layer", ">Input >Layer:Layer Output>" },
		{ "SGNode_LayerClearLayers", "Clear Layers", "Layer", ">Input Output>" },
		{ "SGNode_LayerGetActorLayer", "Get Layer by Actor", "Layer", ">Actor:Actor Layer:Layer>" },
		{ "SGNode_LayerGetLocalActor", "Get Local Actor", "Actor", ">Layer:Layer >Name:String Actor:Actor>" },
		{ "SGNode_LayerGetGlobalActor", "Get Global Actor", "Actor", ">Name:String Actor:Actor>" },
		{ "SGNode_LayerSetActorActive", "Set Actor Active", "Actor", ">Input >Actor:Actor >Active:Boolean Output>" },
		{ "SGNode_LayerGetPlayerActor", "Get Player Actor", "Actor", "Actor:Actor>" },
		{ "SGNode_EngineExitGame", "Exit Game", "Engine", ">Input Output>" },
		{ "SGNode_LoggingPrintToScreen", "Print To Screen", "Logging", ">Input >Text:String Output>" },
		{ "SGNode_EngineSetVsyncEnabled", "Set Vsync Enabled", "Engine|Settings", ">Input >Enabled:Boolean Output>" },
		{ "SGNode_EngineGetVsyncEnabled", "Get Vsync Enabled", "Engine|Settings", ">Input Output> Enabled:Boolean>" },
		{ "SGNode_EngineIsGamepadConnected", "Is Gamepad Connected", "Engine", ">Input Output> Connected:Boolean>" },
		{ "SGNode_EngineSetFullscreenEnabled", "Set Fullscreen Enabled", "Engine|Settings", ">Input >Enabled:Boolean Output>" },
		{ "SGNode_EngineGetFullscreenEnabled", "Get Fullscreen Enabled", "Engine|Settings", ">Input Output> Enabled:Boolean>" },
		{ "SGNode_EngineSetMasterVolume", "Set Master Volume", "Engine|Volume", ">Input >Volume:Float Output>" },
		{ "SGNode_EngineSetSFXVolume", "Set SFX Volume", "Engine|Volume", ">Input >Volume:Float Output>" },
		{ "SGNode_EngineSetMusicVolume", "Set Music Volume", "Engine|Volume", ">Input >Volume:Float Output>" },
		{ "SGNode_EngineGetMasterVolume", "Get Master Volume", "Engine|Volume", ">Input Output> Volume:Float>" },
		{ "SGNode_EngineGetSFXVolume", "Get SFX Volume", "Engine|Volume", ">Input Output> Volume:Float>" },
		{ "SGNode_EngineGetMusicVolume", "Get Music Volume", "Engine|Volume", ">Input Output> Volume:Float>" },
		{ "SGNode_ComponentsBreakTransform", "Break Transform", "Components|Transform",
			">Input >Actor:Actor Output> Position:Vector3f> Rotation:Vector3f> Scale:Vector3f>" },
		{ "SGNode_ComponentsMakeTransform", "Make Transform", "Components|Transform",
			">Input >Actor:Actor >Position:Vector3f >Rotation:Vector3f >Scale:Vector3f Output>" },
		{ "SGNode_ComponentsMoveTransform", "Move Transform Global", "Components|Transform", ">Input >Actor:Actor >Position:Vector3f Output>" },
		{ "SGNode_ComponentsRotateTransform", "Rotate Transform Global", "Components|Transform", ">Input >Actor:Actor >Rotation:Vector3f Output>" },
		{ "SGNode_ComponentsScaleTransform", "Scale Transform Global", "Components|Transform", ">Input >Actor:Actor >Scale:Vector3f Output>" },
		{ "SGNode_ComponentsMoveTransformLocal", "Move Transform Local", "Components|Transform", ">Input >Actor:Actor >Position:Vector3f Output>" },
		{ "SGNode_ComponentsRotateTransformLocal", "Rotate Transform Local", "Components|Transform", ">Input >Actor:Actor >Rotation:Vector3f Output>" },
		{ "SGNode_ComponentsScaleTransformLocal", "Scale Transform Local", "Components|Transform", ">Input >Actor:Actor >Scale:Vector3f Output>" },
		{ "SGNode_ComponentsGetMultiSpriteActiveIntex", "Get MultiSprite Active Intex", "Components|MultiSprite",
			">Input >Actor:Actor Output> Active Index:Integer>" },
		{ "SGNode_ComponentsSetMultiSpriteActiveIntex", "Set MultiSprite Active Intex", "Components|MultiSprite",
			">Input >Actor:Actor >Active Index:Integer Output>" },
		{ "SGNode_ComponentsGetMultiSpriteCount", "Get MultiSprite Count", "Components|MultiSprite", ">Input >Actor:Actor Output> Count:Integer>" },
		{ "SGNode_ComponentsGetMultiSpriteLastIndex", "Get MultiSprite Last Index", "Components|MultiSprite",
			">Input >Actor:Actor Output> Last Index:Integer>" },
		{ "SGNode_ComponentsGetUIButtonHoverLocation", "Get UI Button Hover Location", "Components|UIButton",
			">Input >Actor:Actor Output> Hover Location:Vector2f>" },
		{ "SGNode_ComponentsGetHealth", "Get Health", "Components|Stats", ">Input >Actor:Actor Output> Health:Integer>" },
		{ "SGNode_AudioPlaySFX", "Play SFX", "Audio", ">Input >Audio Name:String Output>" },
		{ "SGNode_AudioPlaySFXAtLocation", "Play SFX At Location", "Audio", ">Input >Audio Name:String >Position:Vector3f >Radius:Float Output>" },
		{ "SGNode_AudioPlayMusic", "Play Music", "Audio", ">Input >Audio Name:String Output>" },
	};

	// The pins in declaration order (ids are drawn in that order).
	std::string DescribePins(const ScriptGraphNode& aNode)
	{
		// GetPins is iterated as id/pin pairs, and sorting by id restores declaration order. For
		// example, Begin Play yields "Output> Self:Actor>".
		std::vector<const ScriptGraphPin*> pins;
		for (const auto& [id, pin] : aNode.GetPins())
			pins.push_back(&pin);
		std::sort(pins.begin(), pins.end(), [](const ScriptGraphPin* a, const ScriptGraphPin* b) { return a->GetId() < b->GetId(); });
		std::string text;
		for (const ScriptGraphPin* pin : pins)
		{
			std::string entry = pin->GetName();
			// Only data pins carry a type, taken from the type name of the pin's current value.
			// Exec pins show just their name.
			if (pin->IsData())
				entry += ":" + std::string(pin->GetValue().GetTypeName());
			// The ">" goes before input pins and after output pins, matching the Row notation.
			entry = pin->IsInput() ? ">" + entry : entry + ">";
			// Entries are joined with single spaces and no leading space, so a node with no pins
			// gives "".
			text += (text.empty() ? "" : " ") + entry;
			// Every engine node pin is expected to be hidden from display, checked as a side
			// effect while describing.
			EXPECT_FALSE(pin->IsDisplayed()) << aNode.GetTitle() << " " << pin->GetName();
		}
		return text;
	}

	TEST(EngineNodeRegistration, SixtyEightClassesFollowTheEngineTypesInOrderWithTheirPins)
	{
		KorvelTest::RegisterComponentTestNodes();
		const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
		const ScriptGraphTypeEntry* layerType = registry.FindTypeByName("Layer");
		ASSERT_NE(layerType, nullptr);
		std::size_t position = 0;
		// This is a linear search for the Layer type's slot. The entry just before it must be
		// Actor, and the engine nodes must start right after it.
		while (position < registry.GetEntryCount() && &registry.GetEntryAt(position) != layerType)
			++position;
		ASSERT_EQ(registry.GetEntryAt(position - 1).myName, "Actor");
		// Keeps the table length tied to the count in the test name; the loop below reads exactly
		// that many entries.
		ASSERT_EQ(std::size(theRows), 68u);
		// This is the set of node types the base schema offers, and each engine class must appear
		// in it once.
		const auto& schemaTypes = registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema));
		for (const Row& row : theRows)
		{
			// The pre-increment makes the first row meet the entry right after Layer, and each
			// later row the next entry.
			const ScriptGraphTypeEntry& entry = registry.GetEntryAt(++position);
			ASSERT_EQ(entry.myName, row.name);
			// The lookup by name must land on this very entry, so no other entry carries the same
			// name.
			EXPECT_EQ(registry.FindTypeByName(row.name), &entry);
			EXPECT_EQ(schemaTypes.count(std::type_index(*entry.myType)), 1u) << row.name;
			auto node = Make(row.name);
			EXPECT_EQ(node->GetTitle(), row.title);
			EXPECT_EQ(node->GetMenuName(), row.title);
			EXPECT_EQ(node->GetCategory(), row.category) << row.name;
			EXPECT_EQ(DescribePins(*node), row.pins) << row.name;
			// The node kind follows the name alone: the 22 "SGNode_Event" rows must be Event nodes
			// and the other 46 Generic.
			const bool event = std::string_view(row.name).starts_with("SGNode_Event");
			EXPECT_EQ(node->GetNodeKind(), event ? ScriptGraphNodeKind::Event : ScriptGraphNodeKind::Generic) << row.name;
		}
		// The actor classes answer only to their "SGNode_Layer..." names, and
		// the key events' base is no node type of its own.
		for (const char* name : { "SGNode_ActorGetLocalActor", "SGNode_ActorGetGlobalActor", "SGNode_ActorSetActorActive",
				 "SGNode_ActorGetPlayerActor", "SGNode_EventInput" })
			EXPECT_EQ(registry.FindTypeByName(name), nullptr) << name;
	}

	// Event nodes must report the entry-point names that scripts fire. Key events must also report
	// their name and the key code attached to it.
	TEST(EngineNodeRegistration, EventNodesNameTheirEntryPointsAndKeysTheirCodes)
	{
		KorvelTest::RegisterComponentTestNodes();
		const std::pair<const char*, const char*> entryPoints[] = {
			{ "SGNode_EventTick", "TickEvent" }, { "SGNode_EventStart", "StartEvent" }, { "SGNode_EventUIButtonPress", "UIButtonPress" },
			{ "SGNode_EventUIButtonHovered", "UIButtonHovered" }, { "SGNode_EventOnTrigger", "OnTrigger" },
			{ "SGNode_EventOnShapeHit", "OnShapeHit" }, { "SGNode_EventOnCutsceneBegin", "OnCutsceneBegin" },
			{ "SGNode_EventOnCutsceneEnd", "OnCutsceneEnd" }, { "SGNode_EventUI_Up", "UI_Up" }, { "SGNode_EventUI_Down", "UI_Down" },
			{ "SGNode_EventUI_Right", "UI_Right" }, { "SGNode_EventUI_Left", "UI_Left" }, { "SGNode_EventUI_Confirm", "UI_Confirm" },
			{ "SGNode_EventUI_Back", "UI_Back" }, { "SGNode_EventUI_Pause", "UI_Pause" },
		};
		// A reference dynamic_cast throws std::bad_cast if the made node is no
		// ScriptGraphEventNode, so a wrong class ends the test rather than reading garbage.
		for (const auto& [name, entryPoint] : entryPoints)
			EXPECT_EQ(dynamic_cast<ScriptGraphEventNode&>(*Make(name)).GetEventName(), entryPoint);

		// Each tuple holds the registered name, the expected event name and the value GetKeyCode
		// must return.
		const std::tuple<const char*, const char*, int> keys[] = {
			{ "SGNode_EventInputW", "InputEventW", 0x57 }, { "SGNode_EventInputA", "InputEventA", 0x41 },
			{ "SGNode_EventInputS", "InputEventS", 0x53 }, { "SGNode_EventInputD", "InputEventD", 0x44 },
			{ "SGNode_EventInputSPACE", "InputEventSPACE", 0x20 }, { "SGNode_EventInputRETURN", "InputEventRETURN", 0x0D },
			{ "SGNode_EventInputESCAPE", "InputEventESCAPE", 0x1B },
		};
		for (const auto& [name, entryPoint, code] : keys)
		{
			// This checks the registry's stored prototype for the class rather than a newly made
			// node. The static_cast relies on each of these classes deriving from
			// SGNode_EventInput.
			const auto* prototype = static_cast<const SGNode_EventInput*>(GetScriptGraphRegistry().GetPrototype(*GetScriptGraphRegistry().FindTypeByName(name)->myType));
			EXPECT_EQ(prototype->GetEventName(), entryPoint);
			EXPECT_EQ(prototype->GetKeyCode(), code) << name;
		}
	}
}
