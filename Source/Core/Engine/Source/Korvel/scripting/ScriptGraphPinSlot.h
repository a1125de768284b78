#pragma once
// A pin that a node's own code names, declared once with
// ScriptGraphNode::DeclarePinSlot. The node finds the pin of that name
// whenever its pins change (added, removed, renamed), so each access is an
// index instead of a search by name, with the same outcome.
#include <cstdint>

class ScriptGraphPinSlot
{
public:
	ScriptGraphPinSlot() = default;

private:
	friend class ScriptGraphNode;
	explicit ScriptGraphPinSlot(std::uint32_t aIndex)
		: myIndex(aIndex)
	{
	}

	// Past the node's slots (as when default-made) it names no pin.
	std::uint32_t myIndex = UINT32_MAX;
};
