#pragma once
// Nodes that read and change an actor's transform: its world position,
// rotation (radians) and scale, and moves, turns and scalings relative to
// its current local matrix, along the parent's axes ("Global": local x M) or
// along its own ("Local": M x local).
#include <Korvel/scripting/ScriptGraphNode.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

// The rotation Rz(z) x Ry(y) x Rx(x) for row vectors, angles in radians.
CommonUtilities::Matrix4x4<float> RotationMatrixFromEuler(const CommonUtilities::Vector3<float>& aAngles);

// The part every transform node shares: its category and the checks of its
// "Actor" input.
class ScriptGraphTransformNode : public ScriptGraphNode
{
public:
	std::string_view GetCategory() const override { return "Components|Transform"; }
	ScriptGraphNodeResult Execute() override;

protected:
	enum class Kind
	{
		Break,
		Make,
		Move,
		Rotate,
		Scale,
	};

	ScriptGraphTransformNode(Kind aKind, bool aLocal);

private:
	// The one vector input of the move, rotate and scale nodes.
	static const char* InputOf(Kind aKind);

	Kind myKind;
	bool myLocal;
};

#define KORVEL_TRANSFORM_NODE(Class, Title, TheKind, Local)                               \
	class Class : public ScriptGraphTransformNode                                          \
	{                                                                                      \
	public:                                                                                \
		Class() : ScriptGraphTransformNode(Kind::TheKind, Local) {}                        \
		std::string_view GetTitle() const override { return Title; }                      \
	};

KORVEL_TRANSFORM_NODE(SGNode_ComponentsBreakTransform, "Break Transform", Break, false)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsMakeTransform, "Make Transform", Make, false)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsMoveTransform, "Move Transform Global", Move, false)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsMoveTransformLocal, "Move Transform Local", Move, true)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsRotateTransform, "Rotate Transform Global", Rotate, false)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsRotateTransformLocal, "Rotate Transform Local", Rotate, true)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsScaleTransform, "Scale Transform Global", Scale, false)
KORVEL_TRANSFORM_NODE(SGNode_ComponentsScaleTransformLocal, "Scale Transform Local", Scale, true)
#undef KORVEL_TRANSFORM_NODE
