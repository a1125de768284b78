/*
 * Script nodes for engine settings, the gamepad query and quitting, built from three pin layouts
 * and two execution helpers. Getters read their source (renderer, window, input or audio manager)
 * on the spot and write the value to their output pin. Setters read their input pin, queue the
 * change with RunOnMainThread and continue at once. Nodes that need the renderer or the window
 * fail with a formatted message when it is absent, while the volume nodes call the audio manager
 * directly.
 */
#include <Korvel/scripting/EngineNodes/SettingsNodes.h>

#include <Korvel/audio/AudioManager.h>
#include <Korvel/core/Application.h>
#include <Korvel/input/Input.h>
#include <Korvel/input/Window.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>

#include <string>

using namespace EngineNodes;

namespace
{
	// Exec pins only, "Input" in and "Output" out, as the exit node uses; getters add one data
	// output on top of these.
	void DeclareAction(ScriptGraphNode& aNode)
	{
		aNode.AddExecPin("Input", In, false);
		aNode.AddExecPin("Output", Out, false);
	}

	// One data input of type T sits between the exec pins; SetOnMainThread must be given the same
	// pin name and the same T.
	template <class T>
	void DeclareSetter(ScriptGraphNode& aNode, const char* aPin)
	{
		aNode.AddExecPin("Input", In, false);
		aNode.AddDataPin(aPin, typeid(T), In, false);
		aNode.AddExecPin("Output", Out, false);
	}

	// The data output of type T comes after the exec pins; WriteAndContinue must use the same name
	// and a value of type T.
	template <class T>
	void DeclareGetter(ScriptGraphNode& aNode, const char* aPin)
	{
		DeclareAction(aNode);
		aNode.AddDataPin(aPin, typeid(T), Out, false);
	}

	// Reads the setter's input and hands the value to aSet on the main
	// thread (between frames when the graph runs on another thread).
	template <class T, class F>
	ScriptGraphNodeResult SetOnMainThread(ScriptGraphNode& aNode, const char* aPin, F aSet)
	{
		// Zero-initialised before the read; when the read fails, nothing is queued and the node
		// fails.
		T value{};
		if (!aNode.GetPinData(aPin, value))
			return ScriptGraphNodeResult::Failure();
		// The lambda holds copies of aSet and value, so it stays usable after the node returns.
		// The node continues before the change is applied, so a getter reached right after may
		// still read the old setting.
		Korvel::RunOnMainThread([aSet, value] { aSet(value); });
		return Continue(aNode);
	}

	template <class T>
	ScriptGraphNodeResult WriteAndContinue(ScriptGraphNode& aNode, const char* aPin, const T& aValue)
	{
		// A failed write fails the node, and execution does not continue past it.
		if (!aNode.SetPinData(aPin, aValue))
			return ScriptGraphNodeResult::Failure();
		return Continue(aNode);
	}

	// Null when there is no application or it has no window; the setters call this twice, once to
	// fail early and once when the queued change runs.
	Korvel::Window* ApplicationWindow()
	{
		Korvel::Application* application = Korvel::Application::Get();
		return application != nullptr ? application->GetWindow() : nullptr;
	}
}

SGNode_EngineExitGame::SGNode_EngineExitGame() { DeclareAction(*this); }

ScriptGraphNodeResult SGNode_EngineExitGame::Execute()
{
	// The frame in progress completes before the application ends.
	if (Korvel::Application* application = Korvel::Application::Get())
		application->Quit();
	return Continue(*this);
}

SGNode_LoggingPrintToScreen::SGNode_LoggingPrintToScreen() { DeclareSetter<std::string>(*this, "Text"); }

ScriptGraphNodeResult SGNode_LoggingPrintToScreen::Execute() { return Continue(*this); }

SGNode_EngineSetVsyncEnabled::SGNode_EngineSetVsyncEnabled() { DeclareSetter<bool>(*this, "Enabled"); }

ScriptGraphNodeResult SGNode_EngineSetVsyncEnabled::Execute()
{
	// Checked before queueing so that a missing renderer is reported to the graph; the lambda
	// checks again because it runs later, when the renderer may be gone.
	if (Korvel::Renderer::Get() == nullptr)
		return FailFormatted(EngineNodeMessages::NoRenderer);
	return SetOnMainThread<bool>(*this, "Enabled", [](bool aOn) {
		if (Korvel::Renderer* renderer = Korvel::Renderer::Get())
			renderer->SetVsync(aOn);
	});
}

SGNode_EngineGetVsyncEnabled::SGNode_EngineGetVsyncEnabled() { DeclareGetter<bool>(*this, "Enabled"); }

ScriptGraphNodeResult SGNode_EngineGetVsyncEnabled::Execute()
{
	const Korvel::Renderer* renderer = Korvel::Renderer::Get();
	if (renderer == nullptr)
		return FailFormatted(EngineNodeMessages::NoRenderer);
	return WriteAndContinue(*this, "Enabled", renderer->IsVsyncEnabled());
}

SGNode_EngineIsGamepadConnected::SGNode_EngineIsGamepadConnected() { DeclareGetter<bool>(*this, "Connected"); }

ScriptGraphNodeResult SGNode_EngineIsGamepadConnected::Execute()
{
	// Needs no renderer or window check, since Input::IsGamepadConnected is called statically.
	return WriteAndContinue(*this, "Connected", Korvel::Input::IsGamepadConnected());
}

SGNode_EngineSetFullscreenEnabled::SGNode_EngineSetFullscreenEnabled() { DeclareSetter<bool>(*this, "Enabled"); }

ScriptGraphNodeResult SGNode_EngineSetFullscreenEnabled::Execute()
{
	// Same two checks as for vsync: fail at once without a window, and look the window up again
	// when the queued change runs.
	if (ApplicationWindow() == nullptr)
		return FailFormatted(EngineNodeMessages::NoWindow);
	return SetOnMainThread<bool>(*this, "Enabled", [](bool aOn) {
		if (Korvel::Window* window = ApplicationWindow())
			window->SetFullscreen(aOn);
	});
}

SGNode_EngineGetFullscreenEnabled::SGNode_EngineGetFullscreenEnabled() { DeclareGetter<bool>(*this, "Enabled"); }

ScriptGraphNodeResult SGNode_EngineGetFullscreenEnabled::Execute()
{
	const Korvel::Window* window = ApplicationWindow();
	if (window == nullptr)
		return FailFormatted(EngineNodeMessages::NoWindow);
	return WriteAndContinue(*this, "Enabled", window->IsFullscreen());
}

SGNode_EngineSetMasterVolume::SGNode_EngineSetMasterVolume() { DeclareSetter<float>(*this, "Volume"); }

ScriptGraphNodeResult SGNode_EngineSetMasterVolume::Execute()
{
	// No presence check, as AudioManager::Get returns a reference; the volume is passed on
	// unchanged, with no clamping here.
	return SetOnMainThread<float>(*this, "Volume", [](float aVolume) { Korvel::AudioManager::Get().SetMasterVolume(aVolume); });
}

SGNode_EngineSetSFXVolume::SGNode_EngineSetSFXVolume() { DeclareSetter<float>(*this, "Volume"); }

ScriptGraphNodeResult SGNode_EngineSetSFXVolume::Execute()
{
	return SetOnMainThread<float>(*this, "Volume", [](float aVolume) { Korvel::AudioManager::Get().SetSFXVolume(aVolume); });
}

SGNode_EngineSetMusicVolume::SGNode_EngineSetMusicVolume() { DeclareSetter<float>(*this, "Volume"); }

ScriptGraphNodeResult SGNode_EngineSetMusicVolume::Execute()
{
	return SetOnMainThread<float>(*this, "Volume", [](float aVolume) { Korvel::AudioManager::Get().SetMusicVolume(aVolume); });
}

SGNode_EngineGetMasterVolume::SGNode_EngineGetMasterVolume() { DeclareGetter<float>(*this, "Volume"); }

ScriptGraphNodeResult SGNode_EngineGetMasterVolume::Execute()
{
	return WriteAndContinue(*this, "Volume", Korvel::AudioManager::Get().GetMasterVolume());
}

SGNode_EngineGetSFXVolume::SGNode_EngineGetSFXVolume() { DeclareGetter<float>(*this, "Volume"); }

ScriptGraphNodeResult SGNode_EngineGetSFXVolume::Execute()
{
	return WriteAndContinue(*this, "Volume", Korvel::AudioManager::Get().GetSFXVolume());
}

SGNode_EngineGetMusicVolume::SGNode_EngineGetMusicVolume() { DeclareGetter<float>(*this, "Volume"); }

ScriptGraphNodeResult SGNode_EngineGetMusicVolume::Execute()
{
	return WriteAndContinue(*this, "Volume", Korvel::AudioManager::Get().GetMusicVolume());
}
