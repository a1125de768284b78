#pragma once
// A parsed animation state machine: typed parameter declarations, states
// with their animations and ordered transitions, and the entry state.
#include <Korvel/animation/StateMachineParameters.h>
#include <Korvel/core/JsonDocument.h>

#include <CommonUtilities/Hash.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	class ConditionBase
	{
	public:
		explicit ConditionBase(std::string aVariableName) : myVariableName(std::move(aVariableName)) {}
		virtual ~ConditionBase() = default;

		// Whether the condition holds for these parameter values. A parameter
		// that is missing, or holds another type than the condition reads,
		// never holds.
		virtual bool Evaluate(StateMachineParameters& aParameters) const = 0;

		const std::string& GetVariableName() const { return myVariableName; }

	protected:
		std::string myVariableName;
	};

	// Int and float: holds when (parameter < value) equals the "less" flag.
	// Bool: holds when the parameter equals the flag. Trigger: holds when the
	// trigger's state equals the flag, and consumes the trigger when it does.
	template <typename T>
	class Condition : public ConditionBase
	{
	public:
		Condition(std::string aVariableName, T aValue, bool aFlag) : ConditionBase(std::move(aVariableName)), myValue(aValue), myFlag(aFlag) {}

		bool Evaluate(StateMachineParameters& aParameters) const override
		{
			T* parameter = FindParameter<T>(aParameters, myVariableName);
			if (parameter == nullptr)
			{
				return false;
			}
			if constexpr (std::is_same_v<T, bool>)
			{
				return *parameter == myFlag;
			}
			else if constexpr (std::is_same_v<T, Trigger>)
			{
				if (parameter->set != myFlag)
				{
					return false;
				}
				parameter->set = false;
				return true;
			}
			else
			{
				return (*parameter < myValue) == myFlag;
			}
		}

		const T& GetValue() const { return myValue; }
		bool GetFlag() const { return myFlag; }

	private:
		T myValue;
		bool myFlag;
	};

	class StateMachineState;

	struct StateMachineTransition
	{
		std::vector<std::unique_ptr<ConditionBase>> conditions;
		std::string destination;
		float blendTime = 0.2f;
		// The state the destination names, found when the file was read.
		const StateMachineState* destinationState = nullptr;
	};

	class StateMachineState
	{
	public:
		const std::string& GetName() const { return myName; }
		const std::string& GetAnimation() const { return myAnimation; }
		// Own transitions in file order; the machine's any-state transitions
		// are tried after them (EvaluateTransitions).
		const std::vector<std::unique_ptr<StateMachineTransition>>& GetTransitions() const { return myTransitions; }
		// The machine's any-state transitions, shared by all its states.
		const std::vector<std::unique_ptr<StateMachineTransition>>& GetAnyStateTransitions() const { return *myAnyStateTransitions; }
		// Position in the machine's state list.
		size_t GetIndex() const { return myIndex; }

	private:
		friend class StateMachineData;

		std::string myName;
		std::string myAnimation;
		std::vector<std::unique_ptr<StateMachineTransition>> myTransitions;
		const std::vector<std::unique_ptr<StateMachineTransition>>* myAnyStateTransitions = nullptr;
		size_t myIndex = 0;
	};

	class StateMachineData
	{
	public:
		template <typename T>
		using ParameterMap = std::unordered_map<std::string, T, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

		StateMachineData();
		// States point at the machine's own any-state list: it never moves.
		StateMachineData(const StateMachineData&) = delete;
		StateMachineData& operator=(const StateMachineData&) = delete;

		// Fills the data from a state-machine file. A file that is not one
		// ("nodes" without a name or animation, a transition without a
		// destination or to a state that does not exist, a condition without
		// its type, name or test) is refused with a line on stdout: false, and
		// the data must then be discarded.
		bool Load(const JsonValue& aRoot, std::string_view aName);

		// The first state of that exact name; null when none.
		const StateMachineState* FindState(std::string_view aName) const;
		// The destination of the first transition of aState whose conditions
		// all hold, its own before the any-state ones (its blend time into
		// aBlendTime); aState itself when none does.
		static const StateMachineState* EvaluateTransitions(const StateMachineState& aState, StateMachineParameters& aParameters, float& aBlendTime);

		const StateMachineState* GetEntryState() const { return myEntryState; }
		const std::vector<std::unique_ptr<StateMachineState>>& GetStates() const { return myStates; }
		const ParameterMap<bool>& GetBoolParameters() const { return myBoolParameters; }
		const ParameterMap<float>& GetFloatParameters() const { return myFloatParameters; }
		const ParameterMap<int>& GetIntParameters() const { return myIntParameters; }
		const ParameterMap<Trigger>& GetTriggerParameters() const { return myTriggerParameters; }
		const std::vector<std::unique_ptr<StateMachineTransition>>& GetAnyStateTransitions() const { return myAnyStateTransitions; }

	private:
		using Transitions = std::vector<std::unique_ptr<StateMachineTransition>>;

		bool ReadState(StateMachineState& aState, const JsonValue& aNode, std::string_view aName);
		bool ReadTransitions(Transitions& aTransitions, const JsonValue& aArray, bool aAnyState, std::string_view aOwner, std::string_view aName);
		bool ResolveDestinations(Transitions& aTransitions, std::string_view aOwner, std::string_view aName) const;

		const StateMachineState* myEntryState = nullptr;
		std::vector<std::unique_ptr<StateMachineState>> myStates;
		// The first state of each name, for look-ups by name.
		std::unordered_map<std::string_view, const StateMachineState*, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myStatesByName;
		// Read once; every state points at this list.
		Transitions myAnyStateTransitions;
		ParameterMap<bool> myBoolParameters;
		ParameterMap<float> myFloatParameters;
		ParameterMap<int> myIntParameters;
		ParameterMap<Trigger> myTriggerParameters;
	};
}
