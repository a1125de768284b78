/*
 * Declares the comparison node classes with one macro; every class has the same three slots: A, B
 * and Result.
 */
#pragma once
// Pure nodes comparing two wildcard values (float or int; Equal also
// compares actors) into a bool "Result".
#include <Korvel/scripting/ScriptGraphNode.h>

// The title is the stringized Name, so the class suffix and the title are the same text; for
// example, LessOrEqual is titled "LessOrEqual".
#define KORVEL_COMPARISON_NODE(Name)                                                  \
	class SGNode_MathComparisons##Name : public ScriptGraphNode                       \
	{                                                                                 \
	public:                                                                           \
		SGNode_MathComparisons##Name();                                               \
		std::string_view GetTitle() const override { return #Name; }                  \
		std::string_view GetCategory() const override { return "Math Comparisons"; }  \
		ScriptGraphNodeResult Execute() override;                                     \
                                                                                      \
	private:                                                                          \
		ScriptGraphPinSlot myA = DeclarePinSlot("A");                                 \
		ScriptGraphPinSlot myB = DeclarePinSlot("B");                                 \
		ScriptGraphPinSlot myResult = DeclarePinSlot("Result");                       \
	};

// Renaming an entry here changes both the class name and the title the graph shows.
KORVEL_COMPARISON_NODE(Less)
KORVEL_COMPARISON_NODE(More)
KORVEL_COMPARISON_NODE(Equal)
KORVEL_COMPARISON_NODE(LessOrEqual)
KORVEL_COMPARISON_NODE(MoreOrEqual)
KORVEL_COMPARISON_NODE(NotEqual)

#undef KORVEL_COMPARISON_NODE
