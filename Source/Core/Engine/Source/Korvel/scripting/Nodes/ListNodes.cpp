/*
 * Implements the list nodes over wildcard pins limited to the vector-list and string-list types.
 * Each Execute reads its pins into local ScriptGraphValue copies and uses Matches to accept one of
 * the two type pairings, failing with NotHandled otherwise. It then checks the index or emptiness,
 * edits the local copy through Insert or Erase and hands it to WriteResult. Count and Last Index
 * share ExecuteSize and differ only in output name and offset. Value At copies one element out
 * instead of writing a list.
 */
#include <Korvel/scripting/Nodes/ListNodes.h>

#include <Korvel/scripting/Nodes/NodeCommon.h>
#include <Korvel/scripting/ScriptGraphTypes.h>

#include <cstddef>

namespace
{
	using Vector3f = CommonUtilities::Vector3<float>;
	constexpr auto In = ScriptGraphPinDirection::Input;
	constexpr auto Out = ScriptGraphPinDirection::Output;
	constexpr std::string_view OutOfRange = "Failed to set pin data! At was out of range | {}";
	constexpr std::string_view ListEmpty = "Failed to set pin data! List was empty | {}";

	const ScriptGraphNode::TypeSet& ListTypes()
	{
		// A function-local static is built once, so every list pin of every node gets the same
		// two-type set.
		static const ScriptGraphNode::TypeSet types{ typeid(ScriptGraphVector3List), typeid(ScriptGraphStringList) };
		return types;
	}

	const ScriptGraphNode::TypeSet& ElementTypes()
	{
		static const ScriptGraphNode::TypeSet types{ typeid(Vector3f), typeid(std::string) };
		return types;
	}

	void AddList(ScriptGraphNode& aNode, std::string_view aName, ScriptGraphPinDirection aDirection)
	{
		aNode.AddWildcardPin(aName, aDirection, false, ListTypes(), typeid(std::nullptr_t));
	}

	void AddValue(ScriptGraphNode& aNode, ScriptGraphPinDirection aDirection)
	{
		aNode.AddWildcardPin("Value", aDirection, false, ElementTypes(), typeid(std::nullptr_t));
	}

	// Whether an index is valid for a list of aSize elements.
	bool InRange(int aIndex, std::size_t aSize)
	{
		// Checking the sign first keeps a negative index from becoming a huge size_t. With 3
		// elements, 0, 1 and 2 pass, while -1 and 3 fail.
		return aIndex >= 0 && static_cast<std::size_t>(aIndex) < aSize;
	}

	// Whether the list value holds List, the element value its Element and
	// the result value the same List: the one pairing the nodes handle.
	template <class List, class Element>
	bool Matches(const ScriptGraphValue& aList, const ScriptGraphValue* aElement, const ScriptGraphValue* aResult)
	{
		// A null pointer skips its check, for nodes that have no Value or no Result pin. The
		// result must hold the same list type as the input, so a vector list can't be written into
		// a string-list result.
		return aList.Holds<List>() && (aElement == nullptr || aElement->Holds<Element>()) && (aResult == nullptr || aResult->Holds<List>());
	}

	// Writes the changed copy (held in aList, itself a copy of the input)
	// into "Result" and leaves through "Output".
	ScriptGraphNodeResult WriteResult(ScriptGraphNode& aNode, const ScriptGraphValue& aList)
	{
		if (!aNode.SetPinData("Result", aList))
			return ScriptGraphNodeResult::Failure();
		return aNode.ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
	}

	std::size_t SizeOf(const ScriptGraphValue& aList)
	{
		// Anything that is not a vector list is read as a string list, so this is called only
		// after Matches has accepted one of the two pairings.
		return aList.Holds<ScriptGraphVector3List>() ? aList.Get<ScriptGraphVector3List>().size() : aList.Get<ScriptGraphStringList>().size();
	}

	template <class List, class Element>
	void Insert(ScriptGraphValue& aList, const ScriptGraphValue& aValue, std::size_t aIndex)
	{
		List& list = aList.Get<List>();
		// An index equal to the size appends, which is how Insert Last uses it. Callers keep
		// aIndex at most the size.
		list.insert(list.begin() + static_cast<std::ptrdiff_t>(aIndex), aValue.Get<Element>());
	}

	template <class List>
	void Erase(ScriptGraphValue& aList, std::size_t aIndex)
	{
		List& list = aList.Get<List>();
		// aIndex must name an existing element. Callers check it with InRange, or pass size - 1 of
		// a list already known to be non-empty.
		list.erase(list.begin() + static_cast<std::ptrdiff_t>(aIndex));
	}

	ScriptGraphNodeResult ExecuteSize(ScriptGraphNode& aNode, std::string_view aOutput, int aOffset)
	{
		ScriptGraphValue list;
		if (!aNode.GetWildcardPinData("List", list))
			return ScriptGraphNodeResult::Failure();
		// Count and Last Index have neither a Value nor a Result pin, so only the list's own type
		// is checked.
		if (!Matches<ScriptGraphVector3List, Vector3f>(list, nullptr, nullptr) && !Matches<ScriptGraphStringList, std::string>(list, nullptr, nullptr))
			return aNode.FailFormatted(NodeMessages::NotHandled);
		// The size is cast to int and the offset is added. Count passes 0 and Last Index -1, so an
		// empty list gives -1 and a three-element list gives 2.
		const int count = static_cast<int>(SizeOf(list));
		return WriteAndFinish(aNode, aOutput, count + aOffset);
	}
}

SGNode_ListInsertAt::SGNode_ListInsertAt()
{
	AddExecPin("Input", In, false);
	AddList(*this, "List", In);
	AddValue(*this, In);
	AddDataPin("At", typeid(int), In, false);
	AddExecPin("Output", Out, false);
	AddList(*this, "Result", Out);
}

SGNode_ListInsertLast::SGNode_ListInsertLast()
{
	AddExecPin("Input", In, false);
	AddList(*this, "List", In);
	AddValue(*this, In);
	AddExecPin("Output", Out, false);
	AddList(*this, "Result", Out);
}

SGNode_ListRemoveLast::SGNode_ListRemoveLast()
{
	AddExecPin("Input", In, false);
	AddList(*this, "List", In);
	AddExecPin("Output", Out, false);
	AddList(*this, "Result", Out);
}

SGNode_ListRemoveAt::SGNode_ListRemoveAt()
{
	AddExecPin("Input", In, false);
	AddList(*this, "List", In);
	AddDataPin("At", typeid(int), In, false);
	AddExecPin("Output", Out, false);
	AddList(*this, "Result", Out);
}

SGNode_ListValueAt::SGNode_ListValueAt()
{
	AddExecPin("Input", In, false);
	AddList(*this, "List", In);
	AddDataPin("At", typeid(int), In, false);
	AddExecPin("Output", Out, false);
	AddValue(*this, Out);
}

SGNode_ListCount::SGNode_ListCount()
{
	AddList(*this, "List", In);
	AddDataPin("Count", typeid(int), Out, false);
}

SGNode_ListLastIndex::SGNode_ListLastIndex()
{
	AddList(*this, "List", In);
	AddDataPin("Last Index", typeid(int), Out, false);
}

ScriptGraphNodeResult SGNode_ListCount::Execute()
{
	return ExecuteSize(*this, "Count", 0);
}

ScriptGraphNodeResult SGNode_ListLastIndex::Execute()
{
	return ExecuteSize(*this, "Last Index", -1);
}

ScriptGraphNodeResult SGNode_ListInsertLast::Execute()
{
	ScriptGraphValue list;
	ScriptGraphValue value;
	ScriptGraphValue result;
	// "Result" is read only so Matches can check its type; its contents are replaced by
	// WriteResult.
	if (!GetWildcardPinData("List", list) || !GetWildcardPinData("Value", value) || !GetWildcardPinData("Result", result))
		return ScriptGraphNodeResult::Failure();
	if (Matches<ScriptGraphVector3List, Vector3f>(list, &value, &result))
		Insert<ScriptGraphVector3List, Vector3f>(list, value, SizeOf(list));
	else if (Matches<ScriptGraphStringList, std::string>(list, &value, &result))
		Insert<ScriptGraphStringList, std::string>(list, value, SizeOf(list));
	else
		return FailFormatted(NodeMessages::NotHandled);
	return WriteResult(*this, list);
}

ScriptGraphNodeResult SGNode_ListInsertAt::Execute()
{
	ScriptGraphValue list;
	ScriptGraphValue value;
	ScriptGraphValue result;
	int at = 0;
	if (!GetWildcardPinData("List", list) || !GetWildcardPinData("Value", value) || !GetPinData("At", at)
		|| !GetWildcardPinData("Result", result))
		return ScriptGraphNodeResult::Failure();
	const bool vectors = Matches<ScriptGraphVector3List, Vector3f>(list, &value, &result);
	if (!vectors && !Matches<ScriptGraphStringList, std::string>(list, &value, &result))
		return FailFormatted(NodeMessages::NotHandled);
	// Appending is Insert Last's work: "At" must name an existing element.
	if (!InRange(at, SizeOf(list)))
		return FailFormatted(OutOfRange);
	// With at = 1 on [a, b], the node writes [a, value, b]. With at = 2 it fails, even though the
	// list has room to append there.
	if (vectors)
		Insert<ScriptGraphVector3List, Vector3f>(list, value, static_cast<std::size_t>(at));
	else
		Insert<ScriptGraphStringList, std::string>(list, value, static_cast<std::size_t>(at));
	return WriteResult(*this, list);
}

ScriptGraphNodeResult SGNode_ListRemoveAt::Execute()
{
	ScriptGraphValue list;
	ScriptGraphValue result;
	int at = 0;
	if (!GetWildcardPinData("List", list) || !GetPinData("At", at) || !GetWildcardPinData("Result", result))
		return ScriptGraphNodeResult::Failure();
	const bool vectors = Matches<ScriptGraphVector3List, Vector3f>(list, nullptr, &result);
	if (!vectors && !Matches<ScriptGraphStringList, std::string>(list, nullptr, &result))
		return FailFormatted(NodeMessages::NotHandled);
	if (!InRange(at, SizeOf(list)))
		return FailFormatted(OutOfRange);
	// With at = 1 on [a, b, c], the node writes [a, c] to "Result".
	if (vectors)
		Erase<ScriptGraphVector3List>(list, static_cast<std::size_t>(at));
	else
		Erase<ScriptGraphStringList>(list, static_cast<std::size_t>(at));
	return WriteResult(*this, list);
}

ScriptGraphNodeResult SGNode_ListRemoveLast::Execute()
{
	ScriptGraphValue list;
	ScriptGraphValue result;
	if (!GetWildcardPinData("List", list) || !GetWildcardPinData("Result", result))
		return ScriptGraphNodeResult::Failure();
	const bool vectors = Matches<ScriptGraphVector3List, Vector3f>(list, nullptr, &result);
	if (!vectors && !Matches<ScriptGraphStringList, std::string>(list, nullptr, &result))
		return FailFormatted(NodeMessages::NotHandled);
	const std::size_t size = SizeOf(list);
	// An empty list fails with ListEmpty before size - 1 is taken, since that subtraction would
	// wrap to the largest size_t.
	if (size == 0)
		return FailFormatted(ListEmpty);
	if (vectors)
		Erase<ScriptGraphVector3List>(list, size - 1);
	else
		Erase<ScriptGraphStringList>(list, size - 1);
	return WriteResult(*this, list);
}

ScriptGraphNodeResult SGNode_ListValueAt::Execute()
{
	ScriptGraphValue list;
	ScriptGraphValue value; // only its type matters
	int at = 0;
	if (!GetWildcardPinData("List", list) || !GetWildcardPinData("Value", value) || !GetPinData("At", at))
		return ScriptGraphNodeResult::Failure();
	const bool vectors = Matches<ScriptGraphVector3List, Vector3f>(list, &value, nullptr);
	if (!vectors && !Matches<ScriptGraphStringList, std::string>(list, &value, nullptr))
		return FailFormatted(NodeMessages::NotHandled);
	if (!InRange(at, SizeOf(list)))
		return FailFormatted(OutOfRange);
	const std::size_t index = static_cast<std::size_t>(at);
	// The element is copied out of the local list into "Value"; no list is written, so this node
	// has no "Result".
	const bool written = vectors ? SetPinData("Value", list.Get<ScriptGraphVector3List>()[index])
								 : SetPinData("Value", list.Get<ScriptGraphStringList>()[index]);
	if (!written)
		return ScriptGraphNodeResult::Failure();
	return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
}
