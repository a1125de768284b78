/*
 * Constructs a pin from its owner, name, kind, direction and display flag, and edits its wildcard
 * type set and its edge list.
 */
#include <Korvel/scripting/ScriptGraphPin.h>

#include <algorithm>

ScriptGraphPin::ScriptGraphPin(ScriptGraphNode* aOwner, std::string_view aName, ScriptGraphPinKind aKind, ScriptGraphPinDirection aDirection, bool aDisplay)
	: myOwner(aOwner)
	, myKind(aKind)
	, myDirection(aDirection)
	, myDisplay(aDisplay)
	, myName(aName)
{
}

void ScriptGraphPin::SetWildcard(const TypeSet& aAllowedTypes)
{
	myWildcard = true;
	myAllowedTypes = aAllowedTypes;
}

void ScriptGraphPin::RemoveEdge(std::uint32_t aEdgeId)
{
	// Erases every copy of the id, not only the first; an id the pin does not hold changes
	// nothing.
	myEdges.erase(std::remove(myEdges.begin(), myEdges.end(), aEdgeId), myEdges.end());
}
