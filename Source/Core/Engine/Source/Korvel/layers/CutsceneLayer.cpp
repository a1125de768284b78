/*
 * Plays a non-looping video and drives a script graph beside it. The constructor loads the graph,
 * and OnAttach fires the begin entry point. OnUpdate runs pending resumes, the tick and key entry
 * points, and the end entry point once per ending. OnDetach drops the graph. All entry points
 * share one argument map.
 */
#include "Korvel/layers/CutsceneLayer.h"

#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>

#include <mutex>
#include <shared_mutex>

namespace Korvel
{
	namespace
	{
		// The key events, in the order they are sent each frame.
		constexpr std::string_view KeyEvents[] = {"InputEventW", "InputEventA", "InputEventS", "InputEventD",
			"InputEventSPACE", "InputEventRETURN", "InputEventESCAPE"};
	}

	CutsceneLayer::CutsceneLayer(std::shared_ptr<VideoAsset> aVideo, std::shared_ptr<ScriptAsset> aScript)
		: VideoLayer(std::move(aVideo), false)
	{
		if (!aScript)
			return;
		myScriptGraph = std::make_unique<ScriptGraph>();
		bool loaded = false;
		{
			// A hot reload may swap the script's bytes meanwhile.
			std::shared_lock lock(aScript->GetBytesMutex());
			loaded = ScriptGraphBuilder(myScriptGraph.get()).Load(aScript);
		}
		// A graph that fails to load is dropped, and the layer then only plays its video.
		if (!loaded)
			myScriptGraph.reset();
	}

	CutsceneLayer::~CutsceneLayer() = default;

	void CutsceneLayer::OnAttach()
	{
		VideoLayer::OnAttach();
		// Re-arms the end event on each attach.
		myEndSent = false;
		if (myScriptGraph && myScriptGraph->HasEntryPoint("OnCutsceneBegin"))
		{
			// The layer puts itself into the arguments before the first entry point runs.
			myArguments.Set<Layer*>("Cutscene Layer", this);
			myScriptGraph->RunEntryPoint("OnCutsceneBegin", &myArguments);
		}
	}

	std::string_view CutsceneLayer::GetName() const { return "Cutscene Layer"; }

	void CutsceneLayer::OnUpdate(float aDeltaTime)
	{
		VideoLayer::OnUpdate(aDeltaTime);
		if (!myScriptGraph)
			return;
		// Resumes handed in by delay workers run on this thread.
		myScriptGraph->RunPendingResumes();
		if (myScriptGraph->HasEntryPoint("TickEvent"))
		{
			myArguments.Set<float>("Delta Time", aDeltaTime);
			myScriptGraph->RunEntryPoint("TickEvent", &myArguments);
		}
		// Each key entry point that exists runs every frame, in array order, with the same
		// arguments.
		for (std::string_view name : KeyEvents)
		{
			if (myScriptGraph && myScriptGraph->HasEntryPoint(name))
				myScriptGraph->RunEntryPoint(name, &myArguments);
		}
		const bool ended = myVideo && myVideo->GetState() == Video::Ended;
		// Any frame on which the video has not ended re-arms the end event. A restarted video
		// therefore sends one more OnCutsceneEnd when it ends again.
		if (!ended)
			myEndSent = false;
		else if (!myEndSent && myScriptGraph && myScriptGraph->HasEntryPoint("OnCutsceneEnd"))
		{
			myEndSent = true;
			myScriptGraph->RunEntryPoint("OnCutsceneEnd", &myArguments);
		}
	}

	void CutsceneLayer::OnDetach()
	{
		VideoLayer::OnDetach();
		myScriptGraph.reset();
	}
}
