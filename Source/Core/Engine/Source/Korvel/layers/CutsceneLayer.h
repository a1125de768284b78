#pragma once
// A video layer that also runs a script graph and feeds it the cutscene's
// events: "OnCutsceneBegin" at attach, then every frame "TickEvent" and the
// key events, and "OnCutsceneEnd" once the video has ended. The graph decides
// what follows, typically by queuing the next layers and popping this one.
#include <Korvel/layers/VideoLayer.h>
#include <Korvel/scripting/ScriptGraphArguments.h>

#include <memory>

class ScriptGraph;

namespace Korvel
{
	class ScriptAsset;

	class CutsceneLayer : public VideoLayer
	{
	public:
		// The video does not loop. Without a script asset, or when its graph
		// does not load, the layer only plays its video and sends no events.
		CutsceneLayer(std::shared_ptr<VideoAsset> aVideo, std::shared_ptr<ScriptAsset> aScript);
		~CutsceneLayer() override;

		void OnAttach() override;
		// "Cutscene Layer", whatever the video.
		std::string_view GetName() const override;
		void OnUpdate(float aDeltaTime) override;
		// Deletes the graph.
		void OnDetach() override;

		ScriptGraph* GetScriptGraph() const { return myScriptGraph.get(); }
		// The one argument map every event of this cutscene receives.
		ScriptGraphArguments& GetArguments() { return myArguments; }

	private:
		std::unique_ptr<ScriptGraph> myScriptGraph;
		ScriptGraphArguments myArguments;
		// "OnCutsceneEnd" is sent once per end of the video, not on every
		// frame that the ended layer stays on the stack.
		bool myEndSent = false;
	};
}
