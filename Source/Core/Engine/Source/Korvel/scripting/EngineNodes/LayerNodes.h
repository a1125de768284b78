#pragma once
// Nodes that change what the application shows: canvases, cutscenes and the
// game level go onto the layer stack, layers come off it, canvases block or
// hide what is below them, videos stop. Every change is queued on the stack,
// which applies it at the end of the frame; a "Layer" value that no longer
// names a live layer of the stack counts as an invalid layer.
#include <Korvel/scripting/ScriptGraphNode.h>

class SGNode_LayerAddCanvas : public ScriptGraphNode
{
public:
	SGNode_LayerAddCanvas();
	std::string_view GetTitle() const override { return "Add Canvas"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_LayerAddCutscene : public ScriptGraphNode
{
public:
	SGNode_LayerAddCutscene();
	std::string_view GetTitle() const override { return "Add Cutscene"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

// Replaces the running game layer (if any) with one for the named level.
class SGNode_LayerSetGameLevel : public ScriptGraphNode
{
public:
	SGNode_LayerSetGameLevel();
	std::string_view GetTitle() const override { return "Set Game Level"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_LayerSetCanvasUpdateBlock : public ScriptGraphNode
{
public:
	SGNode_LayerSetCanvasUpdateBlock();
	std::string_view GetTitle() const override { return "Make Canvas Blocks Underling Update"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_LayerSetCanvasRenderWhenBlocked : public ScriptGraphNode
{
public:
	SGNode_LayerSetCanvasRenderWhenBlocked();
	std::string_view GetTitle() const override { return "Make Canvas Renders When Blocked"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_LayerSkipVideo : public ScriptGraphNode
{
public:
	SGNode_LayerSkipVideo();
	std::string_view GetTitle() const override { return "Skip Video"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_LayerPopLayer : public ScriptGraphNode
{
public:
	SGNode_LayerPopLayer();
	std::string_view GetTitle() const override { return "Pop Layer"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_LayerClearLayers : public ScriptGraphNode
{
public:
	SGNode_LayerClearLayers();
	std::string_view GetTitle() const override { return "Clear Layers"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};

// Pure: the scene layer an actor lives in, null for an invalid actor.
class SGNode_LayerGetActorLayer : public ScriptGraphNode
{
public:
	SGNode_LayerGetActorLayer();
	std::string_view GetTitle() const override { return "Get Layer by Actor"; }
	std::string_view GetCategory() const override { return "Layer"; }
	ScriptGraphNodeResult Execute() override;
};
