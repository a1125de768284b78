/*
 * Implements the six comparison nodes through one template. Each Execute passes its operator as a
 * generic lambda. ExecuteComparison reads both wildcard inputs, requires them to hold the same
 * type, applies the lambda as float or int and writes the bool through WriteResult. Only Equal
 * turns on actor comparison, and only its constructor admits Korvel::Actor on its pins.
 */
#include <Korvel/scripting/Nodes/ComparisonNodes.h>

#include <Korvel/ecs/Actor.h>
#include <Korvel/scripting/Nodes/NodeCommon.h>

namespace
{
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;

	// Both inputs share one allowed set; Execute still checks at run time that the two values hold
	// the same type.
	void AddComparisonPins(ScriptGraphNode& aNode, const ScriptGraphNode::TypeSet& aAllowed)
	{
		aNode.AddWildcardPin("A", In, true, aAllowed, typeid(std::nullptr_t));
		aNode.AddWildcardPin("B", In, true, aAllowed, typeid(std::nullptr_t));
		aNode.AddDataPin("Result", typeid(bool), Out, true);
	}

	// The Result pin's existence is checked before setting it, so a missing pin and a failed set
	// give different messages.
	ScriptGraphNodeResult WriteResult(ScriptGraphNode& aNode, ScriptGraphPinSlot aResult, bool aValue)
	{
		if (!aNode.HasPin(aResult))
			return aNode.FailFormatted(NodeMessages::SetPinMissing, "Result");
		if (!aNode.SetPinValue(aResult, aValue))
			return aNode.FailFormatted("Failed to set '{}' pin data! | {}", "Result");
		return aNode.Finish();
	}

	// Only A's type is tested here. B's type is taken to match because the caller has already
	// compared their entries.
	template <class T, class Compare>
	bool TryCompare(const ScriptGraphValue& aA, const ScriptGraphValue& aB, Compare aCompare, bool& aOut)
	{
		if (!aA.Holds<T>())
			return false;
		aOut = aCompare(aA.Get<T>(), aB.Get<T>());
		return true;
	}

	// Reads A then B, checks they agree, then compares as the first matching
	// type of the list. Actors are compared only where the node allows them.
	// A is copied before B is read: that read may run A's source again.
	template <bool CompareActors, class Compare>
	ScriptGraphNodeResult ExecuteComparison(ScriptGraphNode& aNode, ScriptGraphPinSlot aA, ScriptGraphPinSlot aB, ScriptGraphPinSlot aResult, Compare aCompare)
	{
		ScriptGraphValue a;
		if (!aNode.GetWildcardPinData(aA, a))
			return ScriptGraphNodeResult::Failure();
		const ScriptGraphValue* read = aNode.PeekWildcardPinData(aB);
		if (read == nullptr)
			return ScriptGraphNodeResult::Failure();
		const ScriptGraphValue& b = *read;
		// Mismatched held types, such as float 1.0 against int 1, fail instead of being converted.
		if (a.GetEntry() != b.GetEntry())
			return aNode.FailFormatted(NodeMessages::DifferentTypes);
		bool result = false;
		// float is tried before int; each value holds one type, so at most one of these tests
		// succeeds.
		if (TryCompare<float>(a, b, aCompare, result) || TryCompare<int>(a, b, aCompare, result))
			return WriteResult(aNode, aResult, result);
		if constexpr (CompareActors)
		{
			// Actors are only compared with ==, never ordered, which is why only Equal enables
			// this branch.
			if (a.Holds<Korvel::Actor>())
				return WriteResult(aNode, aResult, a.Get<Korvel::Actor>() == b.Get<Korvel::Actor>());
		}
		return aNode.FailFormatted(NodeMessages::NotHandled);
	}
}

SGNode_MathComparisonsLess::SGNode_MathComparisonsLess() { AddComparisonPins(*this, NodeNumberTypes()); }
SGNode_MathComparisonsMore::SGNode_MathComparisonsMore() { AddComparisonPins(*this, NodeNumberTypes()); }
// Equal's list adds Korvel::Actor to float and int, while the other five nodes pass
// NodeNumberTypes() instead.
SGNode_MathComparisonsEqual::SGNode_MathComparisonsEqual()
{
	AddComparisonPins(*this, { typeid(float), typeid(int), typeid(Korvel::Actor) });
}
SGNode_MathComparisonsLessOrEqual::SGNode_MathComparisonsLessOrEqual() { AddComparisonPins(*this, NodeNumberTypes()); }
SGNode_MathComparisonsMoreOrEqual::SGNode_MathComparisonsMoreOrEqual() { AddComparisonPins(*this, NodeNumberTypes()); }
SGNode_MathComparisonsNotEqual::SGNode_MathComparisonsNotEqual() { AddComparisonPins(*this, NodeNumberTypes()); }

ScriptGraphNodeResult SGNode_MathComparisonsLess::Execute()
{
	return ExecuteComparison<false>(*this, myA, myB, myResult, [](auto aA, auto aB) { return aA < aB; });
}

ScriptGraphNodeResult SGNode_MathComparisonsMore::Execute()
{
	return ExecuteComparison<false>(*this, myA, myB, myResult, [](auto aA, auto aB) { return aA > aB; });
}

ScriptGraphNodeResult SGNode_MathComparisonsEqual::Execute()
{
	return ExecuteComparison<true>(*this, myA, myB, myResult, [](auto aA, auto aB) { return aA == aB; });
}

ScriptGraphNodeResult SGNode_MathComparisonsLessOrEqual::Execute()
{
	return ExecuteComparison<false>(*this, myA, myB, myResult, [](auto aA, auto aB) { return aA <= aB; });
}

ScriptGraphNodeResult SGNode_MathComparisonsMoreOrEqual::Execute()
{
	return ExecuteComparison<false>(*this, myA, myB, myResult, [](auto aA, auto aB) { return aA >= aB; });
}

ScriptGraphNodeResult SGNode_MathComparisonsNotEqual::Execute()
{
	return ExecuteComparison<false>(*this, myA, myB, myResult, [](auto aA, auto aB) { return aA != aB; });
}
