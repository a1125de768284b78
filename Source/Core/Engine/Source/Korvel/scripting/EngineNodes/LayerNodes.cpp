/*
 * Implements the layer nodes. Each reads its inputs first and then takes the script layer stack; a
 * missing stack fails with NoLayerStack or InvalidLayer. The push nodes return the new layer
 * through WriteLayer. A missing asset gives a null "Layer" and the node continues, which is not a
 * failure. The nodes that change an existing layer check that it is live and of the right kind
 * with IsLiveOfKind. ChangeOnMainThread then checks this again when the change actually runs,
 * since the layer can be popped in between. Pop and Clear call the stack from the running thread.
 */
#include <Korvel/scripting/EngineNodes/LayerNodes.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/SceneLayer.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/layers/VideoLayer.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/video/Video.h>

#include <fmt/core.h>

#include <string>

using namespace EngineNodes;
using Korvel::Layer;
using Korvel::LayerStack;

namespace
{
	// Writes the "Layer" output and leaves; a failed write comes after the
	// effect, which stays.
	ScriptGraphNodeResult WriteLayer(ScriptGraphNode& aNode, Layer* aLayer)
	{
		// When the write fails, any layer pushed before it stays on the stack even though the node
		// reports failure.
		if (!aNode.SetPinData("Layer", aLayer))
			return ScriptGraphNodeResult::Failure();
		return Continue(aNode);
	}

	// Whether aLayer is a live layer of aStack whose kind is T.
	template <class T>
	bool IsLiveOfKind(const LayerStack& aStack, const Layer* aLayer)
	{
		bool ofKind = false;
		// The visitor sets ofKind only for a live layer, so null, popped and foreign pointers
		// leave it false.
		aStack.VisitLive(aLayer, [&ofKind](Layer& aLive) { ofKind = dynamic_cast<T*>(&aLive) != nullptr; });
		return ofKind;
	}

	// Changes a live layer of kind T on the main thread: at once there, from
	// any other thread between two frames. A layer popped meanwhile is left.
	template <class T, class F>
	void ChangeOnMainThread(LayerStack& aStack, Layer* aLayer, F aChange)
	{
		// The stack pointer, the layer pointer and the change are captured by value, because the
		// call may run later on the main thread, after this node has returned. The layer pointer
		// is used only to look up a live layer, not dereferenced directly.
		Korvel::RunOnMainThread([stack = &aStack, aLayer, aChange] {
			stack->VisitLive(aLayer, [&aChange](Layer& aLive) {
				// The kind is checked again when the change runs, and a layer that is no longer of
				// kind T is skipped without error.
				if (T* layer = dynamic_cast<T*>(&aLive))
					aChange(*layer);
			});
		});
	}
}

SGNode_LayerAddCanvas::SGNode_LayerAddCanvas()
{
	AddExecPin("Input", In, false);
	AddDataPin("Canvas Name", typeid(std::string), In, false);
	AddExecPin("Output", Out, false);
	AddDataPin("Layer", typeid(Layer*), Out, false);
}

ScriptGraphNodeResult SGNode_LayerAddCanvas::Execute()
{
	std::string name;
	if (!GetPinData("Canvas Name", name))
		return ScriptGraphNodeResult::Failure();
	// Inputs are read before the stack is fetched, so an unreadable input fails first, with the
	// pin read's own message.
	LayerStack* stack = Korvel::GetScriptLayerStack();
	if (stack == nullptr)
		return FailFormatted(EngineNodeMessages::NoLayerStack);
	Layer* layer = nullptr;
	// A canvas that is not found is not a failure: layer stays null and the node still continues
	// with a null "Layer".
	if (auto canvas = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>(name))
		layer = stack->PushLayer<Korvel::UILayer>(std::move(canvas));
	return WriteLayer(*this, layer);
}

SGNode_LayerAddCutscene::SGNode_LayerAddCutscene()
{
	AddExecPin("Input", In, false);
	AddDataPin("Video Name", typeid(std::string), In, false);
	AddDataPin("Script Name", typeid(std::string), In, false);
	AddExecPin("Output", Out, false);
	AddDataPin("Layer", typeid(Layer*), Out, false);
}

ScriptGraphNodeResult SGNode_LayerAddCutscene::Execute()
{
	std::string videoName;
	std::string scriptName;
	// The || stops at the first failed read, so "Script Name" is not read when "Video Name" fails.
	if (!GetPinData("Video Name", videoName) || !GetPinData("Script Name", scriptName))
		return ScriptGraphNodeResult::Failure();
	LayerStack* stack = Korvel::GetScriptLayerStack();
	if (stack == nullptr)
		return FailFormatted(EngineNodeMessages::NoLayerStack);
	Korvel::AssetManager* assets = Korvel::AssetManager::Get();
	auto video = assets->GetAsset<Korvel::VideoAsset>(videoName);
	// A missing video gives a null "Layer" and continues, not a failure, and nothing is pushed.
	if (!video)
		return WriteLayer(*this, nullptr);
	std::shared_ptr<Korvel::ScriptAsset> script;
	// An empty name leaves script null, and the cutscene is pushed without a script. The script is
	// looked up through the asset manager's registry, not through GetAsset.
	if (!scriptName.empty())
		script = assets->GetRegistry().GetAsset<Korvel::ScriptAsset>(scriptName);
	return WriteLayer(*this, stack->PushLayer<Korvel::CutsceneLayer>(std::move(video), std::move(script)));
}

SGNode_LayerSetGameLevel::SGNode_LayerSetGameLevel()
{
	AddExecPin("Input", In, false);
	AddDataPin("Level Name", typeid(std::string), In, false);
	AddExecPin("Output", Out, false);
	AddDataPin("Layer", typeid(Layer*), Out, false);
}

ScriptGraphNodeResult SGNode_LayerSetGameLevel::Execute()
{
	std::string name;
	if (!GetPinData("Level Name", name))
		return ScriptGraphNodeResult::Failure();
	LayerStack* stack = Korvel::GetScriptLayerStack();
	if (stack == nullptr)
		return FailFormatted(EngineNodeMessages::NoLayerStack);
	auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(name);
	const Korvel::ScriptGameServices& game = Korvel::GetScriptGameServices();
	if (!level)
	{
		// The menu that led here is usually gone already: say why nothing
		// starts and let the game put its menu back.
		fmt::print("The level \"{}\" cannot start: its file {}.json is missing or unreadable in the asset folder {}\n", name, name,
		           Korvel::GetAssetRootPath().string());
		// levelMissing is optional and receives the stack, so the game can push its menu back.
		if (game.levelMissing)
			game.levelMissing(*stack);
		return WriteLayer(*this, nullptr);
	}
	// Both a missing factory and a factory that returns null fail with NoGameLayer, before
	// anything is popped.
	if (!game.makeGameLayer)
		return FailFormatted(EngineNodeMessages::NoGameLayer);
	std::unique_ptr<Layer> gameLayer = game.makeGameLayer(std::move(level));
	if (!gameLayer)
		return FailFormatted(EngineNodeMessages::NoGameLayer);
	// Without isGameLayer, the running game layer is not looked for, and the new one is pushed
	// alongside it. Only the one layer FindLayer returns is popped.
	if (game.isGameLayer)
	{
		if (Layer* running = stack->FindLayer(game.isGameLayer))
			stack->PopLayer(running);
	}
	// The old game layer's pop is requested before the new layer's push.
	return WriteLayer(*this, stack->PushLayer(std::move(gameLayer)));
}

SGNode_LayerSetCanvasUpdateBlock::SGNode_LayerSetCanvasUpdateBlock()
{
	AddExecPin("Input", In, false);
	AddDataPin("Layer", typeid(Layer*), In, false);
	AddDataPin("Blocking", typeid(bool), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_LayerSetCanvasUpdateBlock::Execute()
{
	Layer* layer = nullptr;
	bool blocking = false;
	if (!GetPinData("Layer", layer) || !GetPinData("Blocking", blocking))
		return ScriptGraphNodeResult::Failure();
	LayerStack* stack = Korvel::GetScriptLayerStack();
	// A null stack and a layer that is not a live UILayer both give InvalidLayer.
	if (stack == nullptr || !IsLiveOfKind<Korvel::UILayer>(*stack, layer))
		return FailFormatted(EngineNodeMessages::InvalidLayer);
	ChangeOnMainThread<Korvel::UILayer>(*stack, layer, [blocking](Korvel::UILayer& aLayer) { aLayer.SetBlockUpdatesBelow(blocking); });
	return Continue(*this);
}

SGNode_LayerSetCanvasRenderWhenBlocked::SGNode_LayerSetCanvasRenderWhenBlocked()
{
	AddExecPin("Input", In, false);
	AddDataPin("Layer", typeid(Layer*), In, false);
	AddDataPin("Render When Blocked", typeid(bool), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_LayerSetCanvasRenderWhenBlocked::Execute()
{
	Layer* layer = nullptr;
	bool render = false;
	if (!GetPinData("Layer", layer) || !GetPinData("Render When Blocked", render))
		return ScriptGraphNodeResult::Failure();
	LayerStack* stack = Korvel::GetScriptLayerStack();
	if (stack == nullptr || !IsLiveOfKind<Korvel::UILayer>(*stack, layer))
		return FailFormatted(EngineNodeMessages::InvalidLayer);
	// Inverted: "Render When Blocked" true calls SetHideWhenBlocked(false).
	ChangeOnMainThread<Korvel::UILayer>(*stack, layer, [render](Korvel::UILayer& aLayer) { aLayer.SetHideWhenBlocked(!render); });
	return Continue(*this);
}

SGNode_LayerSkipVideo::SGNode_LayerSkipVideo()
{
	AddExecPin("Input", In, false);
	AddDataPin("Video Layer", typeid(Layer*), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_LayerSkipVideo::Execute()
{
	Layer* layer = nullptr;
	if (!GetPinData("Video Layer", layer))
		return ScriptGraphNodeResult::Failure();
	LayerStack* stack = Korvel::GetScriptLayerStack();
	if (stack == nullptr || !IsLiveOfKind<Korvel::VideoLayer>(*stack, layer))
		return FailFormatted(EngineNodeMessages::InvalidLayer);
	ChangeOnMainThread<Korvel::VideoLayer>(*stack, layer, [](Korvel::VideoLayer& aLayer) {
		// A video layer without a player is left as it is.
		if (Korvel::Video* video = aLayer.GetVideoPlayer())
			video->Stop();
	});
	return Continue(*this);
}

SGNode_LayerPopLayer::SGNode_LayerPopLayer()
{
	AddExecPin("Input", In, false);
	AddDataPin("Layer", typeid(Layer*), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_LayerPopLayer::Execute()
{
	Layer* layer = nullptr;
	if (!GetPinData("Layer", layer))
		return ScriptGraphNodeResult::Failure();
	LayerStack* stack = Korvel::GetScriptLayerStack();
	// The pop happens only for a live layer, so a null or already popped pointer gives
	// InvalidLayer instead.
	if (stack == nullptr || !stack->IsLive(layer))
		return FailFormatted(EngineNodeMessages::InvalidLayer);
	stack->PopLayer(layer);
	return Continue(*this);
}

SGNode_LayerClearLayers::SGNode_LayerClearLayers()
{
	AddExecPin("Input", In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_LayerClearLayers::Execute()
{
	LayerStack* stack = Korvel::GetScriptLayerStack();
	if (stack == nullptr)
		return FailFormatted(EngineNodeMessages::NoLayerStack);
	stack->ClearLayers();
	return Continue(*this);
}

SGNode_LayerGetActorLayer::SGNode_LayerGetActorLayer()
{
	AddDataPin("Actor", typeid(Korvel::Actor), In, false);
	AddDataPin("Layer", typeid(Layer*), Out, false);
}

ScriptGraphNodeResult SGNode_LayerGetActorLayer::Execute()
{
	Korvel::Actor actor;
	if (!GetPinData("Actor", actor))
		return ScriptGraphNodeResult::Failure();
	// An invalid actor yields a null "Layer", not a failure. A valid actor's layer comes from its
	// scene, without a check against the layer stack.
	Layer* layer = actor.IsValid() ? actor.GetScene()->GetLayer() : nullptr;
	if (!SetPinData("Layer", layer))
		return ScriptGraphNodeResult::Failure();
	// Finish without an exit, as a pure node that only feeds its output.
	return Finish();
}
