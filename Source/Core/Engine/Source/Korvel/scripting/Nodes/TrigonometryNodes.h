#pragma once
// Pure float nodes: sine, cosine and the two-argument arc tangent, in
// radians and in degrees.
#include <Korvel/scripting/ScriptGraphNode.h>

#define KORVEL_TRIGONOMETRY_NODE(Name)                                                \
	class SGNode_Math##Name : public ScriptGraphNode                                  \
	{                                                                                 \
	public:                                                                           \
		SGNode_Math##Name();                                                          \
		std::string_view GetTitle() const override { return #Name; }                  \
		std::string_view GetCategory() const override { return "Math"; }              \
		ScriptGraphNodeResult Execute() override;                                     \
	};

KORVEL_TRIGONOMETRY_NODE(Cos)
KORVEL_TRIGONOMETRY_NODE(Sin)
KORVEL_TRIGONOMETRY_NODE(Atan2)
KORVEL_TRIGONOMETRY_NODE(CosD)
KORVEL_TRIGONOMETRY_NODE(SinD)
KORVEL_TRIGONOMETRY_NODE(Atan2D)

#undef KORVEL_TRIGONOMETRY_NODE
