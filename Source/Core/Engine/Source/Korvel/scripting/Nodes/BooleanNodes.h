#pragma once
// Pure nodes that combine bool values. The N-variants compute the same as
// their siblings without N: graphs already saved rely on that.
#include <Korvel/scripting/ScriptGraphNode.h>

// One class per node; the constructors add the pins.
#define KORVEL_BOOLEAN_NODE(Name, Title)                                              \
	class SGNode_Boolean##Name : public ScriptGraphNode                               \
	{                                                                                 \
	public:                                                                           \
		SGNode_Boolean##Name();                                                       \
		std::string_view GetTitle() const override { return Title; }                 \
		std::string_view GetCategory() const override { return "Boolean Algebra"; }   \
		ScriptGraphNodeResult Execute() override;                                     \
                                                                                      \
	private:                                                                          \
		ScriptGraphPinSlot myA = DeclarePinSlot("A");                                 \
		ScriptGraphPinSlot myB = DeclarePinSlot("B");                                 \
		ScriptGraphPinSlot myResult = DeclarePinSlot("Result");                       \
	};

KORVEL_BOOLEAN_NODE(AND, "AND")
KORVEL_BOOLEAN_NODE(OR, "OR")
KORVEL_BOOLEAN_NODE(XOR, "XOR")
KORVEL_BOOLEAN_NODE(NAND, "NAND")
KORVEL_BOOLEAN_NODE(NOR, "NOR")
KORVEL_BOOLEAN_NODE(XNOR, "XNOR")
KORVEL_BOOLEAN_NODE(NOT, "NOT")

#undef KORVEL_BOOLEAN_NODE
