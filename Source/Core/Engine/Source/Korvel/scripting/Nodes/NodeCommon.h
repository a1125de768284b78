#pragma once
// What the node families share: their common messages (the pin name, where
// there is one, and the node's title fill the placeholders), the number
// type set, and the write that ends a data node.
#include <Korvel/scripting/ScriptGraphNode.h>

#include <string_view>

namespace NodeMessages
{
	inline constexpr std::string_view DifferentTypes = "Can't haldle difrent types of pin data! | {}";
	inline constexpr std::string_view NotHandled = "Failed to set pin data! The type(s) in use is/are not handled! Ask progg to implement | {}";
	inline constexpr std::string_view SetPinMissing = "Failed to set '{}' pin! That pin does not exist! | {}";
	inline constexpr std::string_view ReadInput = "Failed to read input data!";
}

// float and int: the wildcard set of the number-only nodes.
inline const ScriptGraphNode::TypeSet& NodeNumberTypes()
{
	static const ScriptGraphNode::TypeSet types{ typeid(float), typeid(int) };
	return types;
}

// Writes the output (named, or a slot of the node) through the full form and
// finishes; a refused write has already failed the node.
template <class T>
ScriptGraphNodeResult WriteAndFinish(ScriptGraphNode& aNode, std::string_view aPin, const T& aValue)
{
	return aNode.SetPinData(aPin, aValue) ? aNode.Finish() : ScriptGraphNodeResult::Failure();
}

template <class T>
ScriptGraphNodeResult WriteAndFinish(ScriptGraphNode& aNode, ScriptGraphPinSlot aPin, const T& aValue)
{
	return aNode.SetPinData(aPin, aValue) ? aNode.Finish() : ScriptGraphNodeResult::Failure();
}
