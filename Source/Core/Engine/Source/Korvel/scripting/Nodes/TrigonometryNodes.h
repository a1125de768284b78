/*
 * Expands one macro into six node classes, each derived from ScriptGraphNode. Each class takes its
 * stringized name as its title, reports "Math" as its category and declares Execute out of line.
 * It holds its input pin slots followed by a "Result" slot. The helper macros are undefined at the
 * end, so the short slot names do not reach files that include this header.
 */
#pragma once
// Pure float nodes: sine, cosine and the two-argument arc tangent, in
// radians and in degrees.
#include <Korvel/scripting/ScriptGraphNode.h>

// The variadic part is pasted into the private section ahead of myResult. Members are initialized
// in declaration order, so DeclarePinSlot runs for every input before it runs for "Result".
#define KORVEL_TRIGONOMETRY_NODE(Name, ...)                                           \
	class SGNode_Math##Name : public ScriptGraphNode                                  \
	{                                                                                 \
	public:                                                                           \
		SGNode_Math##Name();                                                          \
		std::string_view GetTitle() const override { return #Name; }                  \
		std::string_view GetCategory() const override { return "Math"; }              \
		ScriptGraphNodeResult Execute() override;                                     \
                                                                                      \
	private:                                                                          \
		__VA_ARGS__                                                                   \
		ScriptGraphPinSlot myResult = DeclarePinSlot("Result");                       \
	};

// The inputs of the nodes of one angle, and of the arc tangents.
#define KORVEL_ANGLE_SLOTS ScriptGraphPinSlot myAngle = DeclarePinSlot("Angle");
// Two input slots, A then B, which are declared in that order ahead of Result.
#define KORVEL_ATAN2_SLOTS                                                            \
	ScriptGraphPinSlot myA = DeclarePinSlot("A");                                     \
	ScriptGraphPinSlot myB = DeclarePinSlot("B");

// Each line defines SGNode_Math<Name>; for example, Cos gives SGNode_MathCos with the title "Cos".
// The D variants have the same shape and differ only in their out-of-line Execute.
KORVEL_TRIGONOMETRY_NODE(Cos, KORVEL_ANGLE_SLOTS)
KORVEL_TRIGONOMETRY_NODE(Sin, KORVEL_ANGLE_SLOTS)
KORVEL_TRIGONOMETRY_NODE(Atan2, KORVEL_ATAN2_SLOTS)
KORVEL_TRIGONOMETRY_NODE(CosD, KORVEL_ANGLE_SLOTS)
KORVEL_TRIGONOMETRY_NODE(SinD, KORVEL_ANGLE_SLOTS)
KORVEL_TRIGONOMETRY_NODE(Atan2D, KORVEL_ATAN2_SLOTS)

#undef KORVEL_TRIGONOMETRY_NODE
#undef KORVEL_ANGLE_SLOTS
#undef KORVEL_ATAN2_SLOTS
