/*
 * Registers the engine's pin types and node classes with the registry that GetScriptGraphRegistry
 * returns. RegisterEngineScriptNodes registers the types first and then calls
 * RegisterEngineScriptNodeClasses. That function registers the event classes, through
 * RegisterEngineScriptEventNodes, before all the others, so events come first in the registry's
 * order. KORVEL_REGISTER expands to a call on a local named registry, so each function fetches
 * that reference before it first uses the macro. The name passed is the class name as written.
 */
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>

#include <Korvel/scripting/EngineNodes/ActorNodes.h>
#include <Korvel/scripting/EngineNodes/AudioNodes.h>
#include <Korvel/scripting/EngineNodes/ComponentQueryNodes.h>
#include <Korvel/scripting/EngineNodes/CustomEventNodes.h>
#include <Korvel/scripting/EngineNodes/EventNodes.h>
#include <Korvel/scripting/EngineNodes/LayerNodes.h>
#include <Korvel/scripting/EngineNodes/MultiSpriteNodes.h>
#include <Korvel/scripting/EngineNodes/SettingsNodes.h>
#include <Korvel/scripting/EngineNodes/TransformNodes.h>
#include <Korvel/scripting/ScriptGraphEngineTypes.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>

// Every class is registered under its own name, except the four actor
// nodes, whose registered names begin "SGNode_Layer".
#define KORVEL_REGISTER(Class) registry.RegisterNode<Class>(#Class)

void RegisterEngineScriptNodes()
{
	// Types come before classes, because the node constructors declare data pins of Korvel::Actor
	// and Layer*, the "Actor" and "Layer" pin types this call registers.
	RegisterEngineScriptTypes();
	RegisterEngineScriptNodeClasses();
}

void RegisterEngineScriptEventNodes()
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	// Only concrete event classes are registered here. The bases SGNode_EventInput and
	// SGNode_EventUIAction do not appear, because each key and each UI action is its own class
	// with its own event name.
	KORVEL_REGISTER(SGNode_EventTick);
	KORVEL_REGISTER(SGNode_EventStart);
	KORVEL_REGISTER(SGNode_EventUIButtonPress);
	KORVEL_REGISTER(SGNode_EventUIButtonHovered);
	KORVEL_REGISTER(SGNode_EventOnTrigger);
	KORVEL_REGISTER(SGNode_EventOnShapeHit);
	KORVEL_REGISTER(SGNode_EventOnCutsceneBegin);
	KORVEL_REGISTER(SGNode_EventOnCutsceneEnd);
	// The seven key classes. Each sets its own key code in its constructor and fires on its own
	// event name, such as InputEventW.
	KORVEL_REGISTER(SGNode_EventInputW);
	KORVEL_REGISTER(SGNode_EventInputA);
	KORVEL_REGISTER(SGNode_EventInputS);
	KORVEL_REGISTER(SGNode_EventInputD);
	KORVEL_REGISTER(SGNode_EventInputSPACE);
	KORVEL_REGISTER(SGNode_EventInputRETURN);
	KORVEL_REGISTER(SGNode_EventInputESCAPE);
	// Up, Down, Right and Left carry a "Threshold" input; Confirm, Back and Pause do not.
	KORVEL_REGISTER(SGNode_EventUI_Up);
	KORVEL_REGISTER(SGNode_EventUI_Down);
	KORVEL_REGISTER(SGNode_EventUI_Right);
	KORVEL_REGISTER(SGNode_EventUI_Left);
	KORVEL_REGISTER(SGNode_EventUI_Confirm);
	KORVEL_REGISTER(SGNode_EventUI_Back);
	KORVEL_REGISTER(SGNode_EventUI_Pause);
}

void RegisterEngineScriptNodeClasses()
{
	// Events are registered first, so every event class is listed ahead of the other engine nodes.
	RegisterEngineScriptEventNodes();
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	KORVEL_REGISTER(SGNode_FlowControlCallCustom);
	KORVEL_REGISTER(SGNode_FlowControlCallEvent);
	KORVEL_REGISTER(SGNode_FlowControlBrodcastEvent);
	KORVEL_REGISTER(SGNode_LayerAddCanvas);
	KORVEL_REGISTER(SGNode_LayerAddCutscene);
	KORVEL_REGISTER(SGNode_LayerSetGameLevel);
	KORVEL_REGISTER(SGNode_LayerSetCanvasUpdateBlock);
	KORVEL_REGISTER(SGNode_LayerSetCanvasRenderWhenBlocked);
	KORVEL_REGISTER(SGNode_LayerSkipVideo);
	KORVEL_REGISTER(SGNode_LayerPopLayer);
	KORVEL_REGISTER(SGNode_LayerClearLayers);
	KORVEL_REGISTER(SGNode_LayerGetActorLayer);
	// For these four the registry sees only the string given here, so renaming a class leaves its
	// registered name unchanged.
	registry.RegisterNode<SGNode_ActorGetLocalActor>("SGNode_LayerGetLocalActor");
	registry.RegisterNode<SGNode_ActorGetGlobalActor>("SGNode_LayerGetGlobalActor");
	registry.RegisterNode<SGNode_ActorSetActorActive>("SGNode_LayerSetActorActive");
	registry.RegisterNode<SGNode_ActorGetPlayerActor>("SGNode_LayerGetPlayerActor");
	KORVEL_REGISTER(SGNode_EngineExitGame);
	KORVEL_REGISTER(SGNode_LoggingPrintToScreen);
	KORVEL_REGISTER(SGNode_EngineSetVsyncEnabled);
	KORVEL_REGISTER(SGNode_EngineGetVsyncEnabled);
	KORVEL_REGISTER(SGNode_EngineIsGamepadConnected);
	KORVEL_REGISTER(SGNode_EngineSetFullscreenEnabled);
	KORVEL_REGISTER(SGNode_EngineGetFullscreenEnabled);
	KORVEL_REGISTER(SGNode_EngineSetMasterVolume);
	KORVEL_REGISTER(SGNode_EngineSetSFXVolume);
	KORVEL_REGISTER(SGNode_EngineSetMusicVolume);
	KORVEL_REGISTER(SGNode_EngineGetMasterVolume);
	KORVEL_REGISTER(SGNode_EngineGetSFXVolume);
	KORVEL_REGISTER(SGNode_EngineGetMusicVolume);
	KORVEL_REGISTER(SGNode_ComponentsBreakTransform);
	KORVEL_REGISTER(SGNode_ComponentsMakeTransform);
	KORVEL_REGISTER(SGNode_ComponentsMoveTransform);
	KORVEL_REGISTER(SGNode_ComponentsRotateTransform);
	KORVEL_REGISTER(SGNode_ComponentsScaleTransform);
	KORVEL_REGISTER(SGNode_ComponentsMoveTransformLocal);
	KORVEL_REGISTER(SGNode_ComponentsRotateTransformLocal);
	KORVEL_REGISTER(SGNode_ComponentsScaleTransformLocal);
	KORVEL_REGISTER(SGNode_ComponentsGetMultiSpriteActiveIntex);
	KORVEL_REGISTER(SGNode_ComponentsSetMultiSpriteActiveIntex);
	KORVEL_REGISTER(SGNode_ComponentsGetMultiSpriteCount);
	KORVEL_REGISTER(SGNode_ComponentsGetMultiSpriteLastIndex);
	KORVEL_REGISTER(SGNode_ComponentsGetUIButtonHoverLocation);
	KORVEL_REGISTER(SGNode_ComponentsGetHealth);
	KORVEL_REGISTER(SGNode_AudioPlaySFX);
	KORVEL_REGISTER(SGNode_AudioPlaySFXAtLocation);
	KORVEL_REGISTER(SGNode_AudioPlayMusic);
}
