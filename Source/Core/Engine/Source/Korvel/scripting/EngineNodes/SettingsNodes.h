#pragma once
// The user settings (fullscreen, vsync, the three volumes), the gamepad
// test, ending the game, and "Print To Screen". The getters are action
// nodes: their outputs change only when execution passes through them.
#include <Korvel/scripting/ScriptGraphNode.h>

#define KORVEL_SETTINGS_NODE(Class, Title, Category)                                 \
	class Class : public ScriptGraphNode                                              \
	{                                                                                 \
	public:                                                                           \
		Class();                                                                      \
		std::string_view GetTitle() const override { return Title; }                 \
		std::string_view GetCategory() const override { return Category; }           \
		ScriptGraphNodeResult Execute() override;                                     \
	};

KORVEL_SETTINGS_NODE(SGNode_EngineExitGame, "Exit Game", "Engine")
// Passes execution on; its "Text" is neither read nor shown ("Print String"
// is the node that writes text).
KORVEL_SETTINGS_NODE(SGNode_LoggingPrintToScreen, "Print To Screen", "Logging")
KORVEL_SETTINGS_NODE(SGNode_EngineSetVsyncEnabled, "Set Vsync Enabled", "Engine|Settings")
KORVEL_SETTINGS_NODE(SGNode_EngineGetVsyncEnabled, "Get Vsync Enabled", "Engine|Settings")
KORVEL_SETTINGS_NODE(SGNode_EngineIsGamepadConnected, "Is Gamepad Connected", "Engine")
KORVEL_SETTINGS_NODE(SGNode_EngineSetFullscreenEnabled, "Set Fullscreen Enabled", "Engine|Settings")
KORVEL_SETTINGS_NODE(SGNode_EngineGetFullscreenEnabled, "Get Fullscreen Enabled", "Engine|Settings")
KORVEL_SETTINGS_NODE(SGNode_EngineSetMasterVolume, "Set Master Volume", "Engine|Volume")
KORVEL_SETTINGS_NODE(SGNode_EngineSetSFXVolume, "Set SFX Volume", "Engine|Volume")
KORVEL_SETTINGS_NODE(SGNode_EngineSetMusicVolume, "Set Music Volume", "Engine|Volume")
KORVEL_SETTINGS_NODE(SGNode_EngineGetMasterVolume, "Get Master Volume", "Engine|Volume")
KORVEL_SETTINGS_NODE(SGNode_EngineGetSFXVolume, "Get SFX Volume", "Engine|Volume")
KORVEL_SETTINGS_NODE(SGNode_EngineGetMusicVolume, "Get Music Volume", "Engine|Volume")
#undef KORVEL_SETTINGS_NODE
