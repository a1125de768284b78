#pragma once
// Nodes over the two list pin types ("ListVector3f", "ListString"). Lists
// are values: a node never changes the list it reads, it writes a changed
// copy into its own "Result".
#include <Korvel/scripting/ScriptGraphNode.h>

#define KORVEL_LIST_NODE(Name, Title)                                                 \
	class SGNode_List##Name : public ScriptGraphNode                                  \
	{                                                                                 \
	public:                                                                           \
		SGNode_List##Name();                                                          \
		std::string_view GetTitle() const override { return Title; }                  \
		std::string_view GetCategory() const override { return "List"; }              \
		ScriptGraphNodeResult Execute() override;                                     \
	};

KORVEL_LIST_NODE(InsertAt, "Insert At")
KORVEL_LIST_NODE(InsertLast, "Insert Last")
KORVEL_LIST_NODE(RemoveLast, "Remove Last")
KORVEL_LIST_NODE(RemoveAt, "Remove At")
KORVEL_LIST_NODE(ValueAt, "Value At")
KORVEL_LIST_NODE(Count, "Count")
KORVEL_LIST_NODE(LastIndex, "Last Index")

#undef KORVEL_LIST_NODE
