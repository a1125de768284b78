/*
 * Declares seven cast node classes through one macro. The macro gives each class the Casts
 * category, a literal title and an Execute override, with the class's pins passed in as private
 * slot members. The vector slot set stores X, Y, Z and W in one array. The cast code indexes that
 * array by position, so its order must stay X, Y, Z, W.
 */
#pragma once
// Pure nodes converting a value into another type or unit.
#include <Korvel/scripting/ScriptGraphNode.h>

// Arguments after Title are pasted as the private section, so a slot list containing commas, such
// as an array initializer, can be passed as written.
#define KORVEL_CAST_NODE(Name, Title, ...)                                            \
	class SGNode_Casts##Name : public ScriptGraphNode                                 \
	{                                                                                 \
	public:                                                                           \
		SGNode_Casts##Name();                                                         \
		std::string_view GetTitle() const override { return Title; }                  \
		std::string_view GetCategory() const override { return "Casts"; }             \
		ScriptGraphNodeResult Execute() override;                                     \
                                                                                      \
	private:                                                                          \
		__VA_ARGS__                                                                   \
	};

// The pins of the casts from "A" to "Result".
#define KORVEL_CAST_SLOTS                                                             \
	ScriptGraphPinSlot myA = DeclarePinSlot("A");                                     \
	ScriptGraphPinSlot myResult = DeclarePinSlot("Result");

// The pins of the float vector's maker and breaker.
#define KORVEL_VECTOR_SLOTS                                                           \
	ScriptGraphPinSlot myVector = DeclarePinSlot("Vector");                           \
	ScriptGraphPinSlot myComponents[4] = { DeclarePinSlot("X"), DeclarePinSlot("Y"),  \
		DeclarePinSlot("Z"), DeclarePinSlot("W") };

// The pins of the angle unit conversions.
#define KORVEL_ANGLE_SLOTS                                                            \
	ScriptGraphPinSlot myDegrees = DeclarePinSlot("Deg");                             \
	ScriptGraphPinSlot myRadians = DeclarePinSlot("Rad");

// Make and Break share one slot set, so Vector is an output on one node and an input on the other,
// as their constructors decide.
KORVEL_CAST_NODE(ToString, "To String", KORVEL_CAST_SLOTS)
KORVEL_CAST_NODE(ToInteger, "To Integer", KORVEL_CAST_SLOTS)
KORVEL_CAST_NODE(ToFloat, "To Float", KORVEL_CAST_SLOTS)
KORVEL_CAST_NODE(MakeVectorF, "Make Float Vector", KORVEL_VECTOR_SLOTS)
KORVEL_CAST_NODE(BreakVectorF, "Break Float Vector", KORVEL_VECTOR_SLOTS)
KORVEL_CAST_NODE(DegToRad, "Deg To Rad", KORVEL_ANGLE_SLOTS)
KORVEL_CAST_NODE(RadToDeg, "Rad To Deg", KORVEL_ANGLE_SLOTS)

#undef KORVEL_CAST_NODE
#undef KORVEL_CAST_SLOTS
#undef KORVEL_VECTOR_SLOTS
#undef KORVEL_ANGLE_SLOTS
