#include <Korvel/animation/StateMachineData.h>

#include <Korvel/assets/LoadFault.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Korvel
{
	namespace
	{
		constexpr float theDefaultBlendTime = 0.2f;

		const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
		{
			const auto member = aObject.FindMember(aName);
			return member == aObject.MemberEnd() ? nullptr : &member->value;
		}

		const JsonValue* FindString(const JsonValue& aObject, const char* aName)
		{
			const JsonValue* value = FindMember(aObject, aName);
			return value != nullptr && value->IsString() ? value : nullptr;
		}

		std::string Text(const JsonValue& aString)
		{
			return std::string(aString.GetString(), aString.GetStringLength());
		}

		// A JSON number as a 32-bit integer: toward zero, held at the ends.
		int ToInt(const JsonValue& aNumber)
		{
			if (aNumber.IsInt())
			{
				return aNumber.GetInt();
			}
			const double value = aNumber.GetDouble();
			if (std::isnan(value))
			{
				return 0;
			}
			return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()), static_cast<double>(std::numeric_limits<int>::max())));
		}

		// A refusal's one line; a reload of the asset says it in its own line.
		void SayRefusal(std::string_view aName, const std::string& aFault)
		{
			ReportLoadFault(aFault, fmt::format("State machine \"{}\" refused: {}", aName, aFault));
		}

		template <typename T>
		void Declare(StateMachineData::ParameterMap<T>& aMap, const std::string& aName)
		{
			aMap.try_emplace(aName, T{});
		}
	}

	StateMachineData::StateMachineData()
	{
		myBoolParameters.max_load_factor(1.0f);
		myFloatParameters.max_load_factor(1.0f);
		myIntParameters.max_load_factor(1.0f);
		myTriggerParameters.max_load_factor(1.0f);
	}

	bool StateMachineData::Load(const JsonValue& aRoot, std::string_view aName)
	{
		if (!aRoot.IsObject())
		{
			SayRefusal(aName, "the file is not a JSON object");
			return false;
		}

		if (const JsonValue* parameters = FindMember(aRoot, "parameters"))
		{
			if (!parameters->IsObject())
			{
				SayRefusal(aName, "\"parameters\" is not an object");
				return false;
			}
			for (const auto& parameter : parameters->GetObject())
			{
				const JsonValue* type = parameter.value.IsObject() ? FindString(parameter.value, "type") : nullptr;
				if (type == nullptr)
				{
					continue;
				}
				const std::string name = Text(parameter.name);
				const std::string_view kind(type->GetString(), type->GetStringLength());
				if (kind == "bool")
					Declare(myBoolParameters, name);
				else if (kind == "float")
					Declare(myFloatParameters, name);
				else if (kind == "int")
					Declare(myIntParameters, name);
				else if (kind == "trigger")
					Declare(myTriggerParameters, name);
			}
		}

		const JsonValue* anyState = FindMember(aRoot, "anyStateNode");
		if (anyState != nullptr && !anyState->IsObject())
		{
			SayRefusal(aName, "\"anyStateNode\" is not an object");
			return false;
		}
		if (const JsonValue* nodes = FindMember(aRoot, "nodes"))
		{
			if (!nodes->IsArray())
			{
				SayRefusal(aName, "\"nodes\" is not an array");
				return false;
			}
			for (const JsonValue& node : nodes->GetArray())
			{
				auto state = std::make_unique<StateMachineState>();
				state->myIndex = myStates.size();
				state->myAnyStateTransitions = &myAnyStateTransitions;
				if (!ReadState(*state, node, aName))
				{
					return false;
				}
				myStates.push_back(std::move(state));
			}
		}
		// A machine without states never uses its any-state transitions.
		if (anyState != nullptr && !myStates.empty())
		{
			if (const JsonValue* transitions = FindMember(*anyState, "transitions"))
			{
				if (!ReadTransitions(myAnyStateTransitions, *transitions, true, "anyStateNode", aName))
				{
					return false;
				}
			}
		}
		myStatesByName.reserve(myStates.size());
		for (const auto& state : myStates)
		{
			myStatesByName.try_emplace(state->myName, state.get());
		}

		// Every transition must lead somewhere: entering a state that does
		// not exist is never possible.
		for (const auto& state : myStates)
		{
			if (!ResolveDestinations(state->myTransitions, state->myName, aName))
			{
				return false;
			}
		}
		if (!ResolveDestinations(myAnyStateTransitions, "anyStateNode", aName))
		{
			return false;
		}

		const JsonValue* entry = FindMember(aRoot, "entryPoint");
		if (entry == nullptr)
		{
			return true;
		}
		const JsonValue* transitions = entry->IsObject() ? FindMember(*entry, "transitions") : nullptr;
		if (transitions == nullptr || !transitions->IsArray())
		{
			return true;
		}
		const JsonValue* destination = transitions->Empty() || !(*transitions)[0].IsObject() ? nullptr : FindString((*transitions)[0], "Destination");
		if (destination == nullptr)
		{
			SayRefusal(aName, "\"entryPoint\" has no first transition with a string \"Destination\"");
			return false;
		}
		myEntryState = FindState(std::string_view(destination->GetString(), destination->GetStringLength()));
		if (myEntryState == nullptr)
		{
			fmt::print("State machine \"{}\": the entry state \"{}\" does not exist; the machine does not start\n", aName, destination->GetString());
		}
		return true;
	}

	bool StateMachineData::ResolveDestinations(Transitions& aTransitions, std::string_view aOwner, std::string_view aName) const
	{
		for (const auto& transition : aTransitions)
		{
			transition->destinationState = FindState(transition->destination);
			if (transition->destinationState == nullptr)
			{
				SayRefusal(aName, fmt::format("state \"{}\" has a transition to \"{}\", which is not a state", aOwner, transition->destination));
				return false;
			}
		}
		return true;
	}

	bool StateMachineData::ReadState(StateMachineState& aState, const JsonValue& aNode, std::string_view aName)
	{
		const JsonValue* name = aNode.IsObject() ? FindString(aNode, "name") : nullptr;
		const JsonValue* animation = aNode.IsObject() ? FindString(aNode, "animation") : nullptr;
		if (name == nullptr || animation == nullptr)
		{
			SayRefusal(aName, fmt::format("state {} has no string \"name\" and \"animation\"", myStates.size()));
			return false;
		}
		aState.myName = Text(*name);
		aState.myAnimation = Text(*animation);
		if (const JsonValue* transitions = FindMember(aNode, "transitions"))
		{
			if (!ReadTransitions(aState.myTransitions, *transitions, false, aState.myName, aName))
			{
				return false;
			}
		}
		return true;
	}

	bool StateMachineData::ReadTransitions(Transitions& aTransitions, const JsonValue& aArray, bool aAnyState, std::string_view aOwner, std::string_view aName)
	{
		if (!aArray.IsArray())
		{
			SayRefusal(aName, fmt::format("the transitions of \"{}\" are not an array", aOwner));
			return false;
		}
		for (const JsonValue& element : aArray.GetArray())
		{
			const JsonValue* destination = element.IsObject() ? FindString(element, "Destination") : nullptr;
			if (destination == nullptr)
			{
				SayRefusal(aName, fmt::format("a transition of \"{}\" has no string \"Destination\"", aOwner));
				return false;
			}
			auto transition = std::make_unique<StateMachineTransition>();
			transition->destination = Text(*destination);
			transition->blendTime = aAnyState ? 0.0f : theDefaultBlendTime;
			if (const JsonValue* blend = FindMember(element, "BlendTime"); blend != nullptr && !aAnyState)
			{
				if (!blend->IsNumber())
				{
					SayRefusal(aName, fmt::format("a \"BlendTime\" of \"{}\" is not a number", aOwner));
					return false;
				}
				transition->blendTime = blend->GetFloat();
			}
			if (const JsonValue* conditions = FindMember(element, "Conditions"))
			{
				if (!conditions->IsArray())
				{
					SayRefusal(aName, fmt::format("the \"Conditions\" of a transition of \"{}\" are not an array", aOwner));
					return false;
				}
				for (const JsonValue& condition : conditions->GetArray())
				{
					const JsonValue* type = condition.IsObject() ? FindString(condition, "VariableType") : nullptr;
					const JsonValue* variable = condition.IsObject() ? FindString(condition, "VariableName") : nullptr;
					const JsonValue* test = condition.IsObject() ? FindString(condition, "Condition") : nullptr;
					const JsonValue* value = condition.IsObject() ? FindMember(condition, "Value") : nullptr;
					if (type == nullptr || variable == nullptr || test == nullptr || (value != nullptr && !value->IsNumber()))
					{
						SayRefusal(aName, fmt::format("a condition of \"{}\" needs the strings \"VariableType\", \"VariableName\" and \"Condition\" and a numeric \"Value\"", aOwner));
						return false;
					}
					const std::string_view kind(type->GetString(), type->GetStringLength());
					const std::string_view text(test->GetString(), test->GetStringLength());
					std::string parameter = Text(*variable);
					if (kind == "Bool")
						transition->conditions.push_back(std::make_unique<Condition<bool>>(std::move(parameter), false, text == "True"));
					else if (kind == "Float")
						transition->conditions.push_back(std::make_unique<Condition<float>>(std::move(parameter), value ? value->GetFloat() : 0.0f, text == "Less"));
					else if (kind == "Int")
						transition->conditions.push_back(std::make_unique<Condition<int>>(std::move(parameter), value ? ToInt(*value) : 0, text == "Less"));
					else if (kind == "Trigger")
						transition->conditions.push_back(std::make_unique<Condition<Trigger>>(std::move(parameter), Trigger{}, text == "True"));
				}
			}
			aTransitions.push_back(std::move(transition));
		}
		return true;
	}

	const StateMachineState* StateMachineData::FindState(std::string_view aName) const
	{
		const auto found = myStatesByName.find(aName);
		return found == myStatesByName.end() ? nullptr : found->second;
	}

	namespace
	{
		const StateMachineTransition* FirstHolding(const std::vector<std::unique_ptr<StateMachineTransition>>& aTransitions, StateMachineParameters& aParameters)
		{
			for (const auto& transition : aTransitions)
			{
				bool holds = true;
				for (const auto& condition : transition->conditions)
				{
					if (!condition->Evaluate(aParameters))
					{
						holds = false;
						break;
					}
				}
				if (holds && transition->destinationState != nullptr)
				{
					return transition.get();
				}
			}
			return nullptr;
		}
	}

	const StateMachineState* StateMachineData::EvaluateTransitions(const StateMachineState& aState, StateMachineParameters& aParameters, float& aBlendTime)
	{
		const StateMachineTransition* transition = FirstHolding(aState.GetTransitions(), aParameters);
		if (transition == nullptr && aState.myAnyStateTransitions != nullptr)
		{
			transition = FirstHolding(*aState.myAnyStateTransitions, aParameters);
		}
		if (transition == nullptr)
		{
			return &aState;
		}
		aBlendTime = transition->blendTime;
		return transition->destinationState;
	}
}
