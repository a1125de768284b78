/*
 * Script nodes that start a sound effect, a positioned sound effect or music by name. Each one
 * reads its inputs, hands the AudioManager call to RunOnMainThread and passes flow on at once,
 * without waiting for the sound to start.
 */
#include <Korvel/scripting/EngineNodes/AudioNodes.h>

#include <Korvel/audio/AudioManager.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>

#include <CommonUtilities/Vector3.h>

#include <string>

using namespace EngineNodes;
using CommonUtilities::Vector3;

// Audio belongs to the main thread: a graph on another thread (a level
// loader, a delay worker) has its sounds started between two frames.

SGNode_AudioPlaySFX::SGNode_AudioPlaySFX()
{
	AddExecPin("Input", In, false);
	AddDataPin("Audio Name", typeid(std::string), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_AudioPlaySFX::Execute()
{
	std::string name;
	if (!GetPinData("Audio Name", name))
		return ScriptGraphNodeResult::Failure();
	// The name is captured by value because a queued call runs after Execute has returned, when
	// its local string is gone.
	Korvel::RunOnMainThread([name] { Korvel::AudioManager::Get().PlaySFX(name); });
	return Continue(*this);
}

SGNode_AudioPlaySFXAtLocation::SGNode_AudioPlaySFXAtLocation()
{
	AddExecPin("Input", In, false);
	AddDataPin("Audio Name", typeid(std::string), In, false);
	AddDataPin("Position", typeid(Vector3<float>), In, false);
	AddDataPin("Radius", typeid(float), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_AudioPlaySFXAtLocation::Execute()
{
	std::string name;
	Vector3<float> position;
	float radius = 0.0f;
	if (!GetPinData("Audio Name", name) || !GetPinData("Position", position) || !GetPinData("Radius", radius))
		return ScriptGraphNodeResult::Failure();
	// Position and radius are copied into the call as well, so the values read now are the ones
	// played, even if the pins change before the queue runs.
	Korvel::RunOnMainThread([name, position, radius] { Korvel::AudioManager::Get().PlaySFXAtLocation(name, position, radius); });
	return Continue(*this);
}

SGNode_AudioPlayMusic::SGNode_AudioPlayMusic()
{
	AddExecPin("Input", In, false);
	AddDataPin("Audio Name", typeid(std::string), In, false);
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult SGNode_AudioPlayMusic::Execute()
{
	std::string name;
	if (!GetPinData("Audio Name", name))
		return ScriptGraphNodeResult::Failure();
	Korvel::RunOnMainThread([name] { Korvel::AudioManager::Get().PlayMusic(name); });
	return Continue(*this);
}
