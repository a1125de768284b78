/*
 * Declares the Math node classes. One macro builds a class per node with a literal title, the
 * fixed "Math" category and an Execute override. The rest of that macro's arguments become the
 * node's private pin-slot members. Each slot carries a pin name as a string, matching the names
 * the constructors give their pins. All helper macros are undefined at the end, so they exist only
 * inside this header.
 */
#pragma once
// Pure math nodes over numbers, vectors and (Add) strings. Most pins are
// wildcards; the graph gives them their types.
#include <Korvel/scripting/ScriptGraphNode.h>

// Name is pasted after SGNode_Math to form the class name. Title is returned as a string literal,
// so the returned string_view refers to static storage and never dangles. Everything after Title
// becomes the private section, which is how each node gets its own slot members.
#define KORVEL_MATH_NODE(Name, Title, ...)                                            \
	class SGNode_Math##Name : public ScriptGraphNode                                  \
	{                                                                                 \
	public:                                                                           \
		SGNode_Math##Name();                                                          \
		std::string_view GetTitle() const override { return Title; }                  \
		std::string_view GetCategory() const override { return "Math"; }              \
		ScriptGraphNodeResult Execute() override;                                     \
                                                                                      \
	private:                                                                          \
		__VA_ARGS__                                                                   \
	};

// The pins of the nodes of two operands, of one, and of the others.
#define KORVEL_MATH_BINARY_SLOTS                                                      \
	ScriptGraphPinSlot myA = DeclarePinSlot("A");                                     \
	ScriptGraphPinSlot myB = DeclarePinSlot("B");                                     \
	ScriptGraphPinSlot myResult = DeclarePinSlot("Result");
// One-input nodes such as Square, Cube and Abs use A alone and keep the same Result name as the
// binary set.
#define KORVEL_MATH_UNARY_SLOTS                                                       \
	ScriptGraphPinSlot myA = DeclarePinSlot("A");                                     \
	ScriptGraphPinSlot myResult = DeclarePinSlot("Result");
// Pow names its operands Base and Exponent rather than A and B, so graphs address its pins by
// those names.
#define KORVEL_MATH_POW_SLOTS                                                         \
	ScriptGraphPinSlot myBase = DeclarePinSlot("Base");                               \
	ScriptGraphPinSlot myExponent = DeclarePinSlot("Exponent");                       \
	ScriptGraphPinSlot myResult = DeclarePinSlot("Result");
// This is the only slot set with three inputs: Start and End are the endpoints and T is the
// interpolation parameter between them.
#define KORVEL_MATH_LERP_SLOTS                                                        \
	ScriptGraphPinSlot myStart = DeclarePinSlot("Start");                             \
	ScriptGraphPinSlot myEnd = DeclarePinSlot("End");                                 \
	ScriptGraphPinSlot myT = DeclarePinSlot("T");                                     \
	ScriptGraphPinSlot myResult = DeclarePinSlot("Result");
// Direction To Euler has no Result pin; its output is named Euler, so code reading this node's
// output must use that name.
#define KORVEL_MATH_EULER_SLOTS                                                       \
	ScriptGraphPinSlot myDirection = DeclarePinSlot("Direction");                     \
	ScriptGraphPinSlot myEuler = DeclarePinSlot("Euler");

// A constant: its "Result" holds pi from construction on, and the base
// Execute leaves it there.
class SGNode_MathPI : public ScriptGraphNode
{
public:
	// PI has no slot members and no Execute override. Its value is written once when the node is
	// built, and nothing recomputes it on each run.
	SGNode_MathPI();
	std::string_view GetTitle() const override { return "PI"; }
	std::string_view GetCategory() const override { return "Math"; }
};

// Each line expands to a complete class. The title may differ from the class suffix, as "Direction
// To Euler" does by its spaces.
KORVEL_MATH_NODE(Add, "Add", KORVEL_MATH_BINARY_SLOTS)
KORVEL_MATH_NODE(Subtract, "Subtract", KORVEL_MATH_BINARY_SLOTS)
KORVEL_MATH_NODE(Multiply, "Multiply", KORVEL_MATH_BINARY_SLOTS)
KORVEL_MATH_NODE(Divide, "Divide", KORVEL_MATH_BINARY_SLOTS)
KORVEL_MATH_NODE(Pow, "Pow", KORVEL_MATH_POW_SLOTS)
KORVEL_MATH_NODE(Square, "Square", KORVEL_MATH_UNARY_SLOTS)
KORVEL_MATH_NODE(Cube, "Cube", KORVEL_MATH_UNARY_SLOTS)
KORVEL_MATH_NODE(Lerp, "Lerp", KORVEL_MATH_LERP_SLOTS)
KORVEL_MATH_NODE(Min, "Min", KORVEL_MATH_BINARY_SLOTS)
KORVEL_MATH_NODE(Max, "Max", KORVEL_MATH_BINARY_SLOTS)
KORVEL_MATH_NODE(Abs, "Abs", KORVEL_MATH_UNARY_SLOTS)
KORVEL_MATH_NODE(DirectionToEuler, "Direction To Euler", KORVEL_MATH_EULER_SLOTS)

#undef KORVEL_MATH_NODE
#undef KORVEL_MATH_BINARY_SLOTS
#undef KORVEL_MATH_UNARY_SLOTS
#undef KORVEL_MATH_POW_SLOTS
#undef KORVEL_MATH_LERP_SLOTS
#undef KORVEL_MATH_EULER_SLOTS
