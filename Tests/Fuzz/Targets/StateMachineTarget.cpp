// Animation state-machine files: the load, then one evaluation of every
// state's transitions with the declared parameters.
#include "../FuzzTarget.h"

#include <Korvel/animation/StateMachineAsset.h>
#include <Korvel/animation/StateMachineData.h>

KORVEL_FUZZ_TARGET(StateMachine, .bytesPerInputByte = 64)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("Fuzz_StateMachine.json", aInput);
	Korvel::StateMachineAsset asset;
	asset.SetName("Fuzz_StateMachine");
	// A file that does not load ends the input here, with no data to evaluate.
	if (!asset.Load(path))
	{
		return;
	}
	const std::shared_ptr<const Korvel::StateMachineData> data = asset.GetData();
	// Each declared parameter of all four kinds at the value the file gave it, so every
	// transition's conditions are tested against the file's own parameters.
	Korvel::StateMachineParameters parameters;
	for (const auto& [name, value] : data->GetBoolParameters())
		parameters.emplace(name, value);
	for (const auto& [name, value] : data->GetIntParameters())
		parameters.emplace(name, value);
	for (const auto& [name, value] : data->GetFloatParameters())
		parameters.emplace(name, value);
	for (const auto& [name, value] : data->GetTriggerParameters())
		parameters.emplace(name, value);
	for (const auto& state : data->GetStates())
	{
		// Zeroed for each state before it goes to EvaluateTransitions; FindState then runs on
		// every state name the file gave.
		float blend = 0.0f;
		(void)Korvel::StateMachineData::EvaluateTransitions(*state, parameters, blend);
		(void)data->FindState(state->GetName());
	}
}
