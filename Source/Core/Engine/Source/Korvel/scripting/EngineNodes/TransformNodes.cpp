/*
 * The transform nodes share one Execute that branches on Kind, after checking the "Actor" input
 * for a valid actor with a transform component. Break and Make read or write world position,
 * rotation and scale through three pins. Move, Rotate and Scale turn their one vector into a
 * change matrix and combine it with the current local matrix.
 */
#include <Korvel/scripting/EngineNodes/TransformNodes.h>

#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>

#include <cmath>

using namespace EngineNodes;
using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;

// The sines and cosines of all three angles are taken once and reused across the nine rotation
// entries; the fourth row and column are those of an identity.
Matrix4x4<float> RotationMatrixFromEuler(const Vector3<float>& aAngles)
{
	const float sx = std::sin(aAngles.x);
	const float cx = std::cos(aAngles.x);
	const float sy = std::sin(aAngles.y);
	const float cy = std::cos(aAngles.y);
	const float sz = std::sin(aAngles.z);
	const float cz = std::cos(aAngles.z);
	return {
		cy * cz, sx * sy * cz + cx * sz, sx * sz - cx * sy * cz, 0.0f,
		-cy * sz, cx * cz - sx * sy * sz, cx * sy * sz + sx * cz, 0.0f,
		sy, -sx * cy, cx * cy, 0.0f,
		0.0f, 0.0f, 0.0f, 1.0f,
	};
}

ScriptGraphTransformNode::ScriptGraphTransformNode(Kind aKind, bool aLocal)
	: myKind(aKind)
	, myLocal(aLocal)
{
	AddExecPin("Input", In, false);
	AddDataPin("Actor", typeid(Korvel::Actor), In, false);
	switch (aKind)
	{
	// Break puts its Output exec pin before the three data outputs and returns early, skipping the
	// trailing Output the other kinds share.
	case Kind::Break:
		AddExecPin("Output", Out, false);
		for (const char* name : { "Position", "Rotation", "Scale" })
			AddDataPin(name, typeid(Vector3<float>), Out, false);
		return;
	case Kind::Make:
		for (const char* name : { "Position", "Rotation", "Scale" })
			AddDataPin(name, typeid(Vector3<float>), In, false);
		break;
	case Kind::Move:
		AddDataPin("Position", typeid(Vector3<float>), In, false);
		break;
	case Kind::Rotate:
		AddDataPin("Rotation", typeid(Vector3<float>), In, false);
		break;
	case Kind::Scale:
		AddDataPin("Scale", typeid(Vector3<float>), In, false);
		break;
	}
	AddExecPin("Output", Out, false);
}

ScriptGraphNodeResult ScriptGraphTransformNode::Execute()
{
	Korvel::Actor actor;
	if (!ReadActorWith(*this, Korvel::GetComponentTypeID<Korvel::TransformComponent>(), EngineNodeMessages::InvalidActor,
			EngineNodeMessages::NoTransformComponent, actor))
		return ScriptGraphNodeResult::Failure();
	// Fetched at each use: the component may move inside its pool.
	const Korvel::ComponentRef<Korvel::TransformComponent> transform(actor);

	if (myKind == Kind::Break)
	{
		if (!SetPinData("Position", transform.Get()->GetWorldPosition()) || !SetPinData("Rotation", transform.Get()->GetWorldRotationEuler())
			|| !SetPinData("Scale", transform.Get()->GetWorldScale()))
			return ScriptGraphNodeResult::Failure();
		return Continue(*this);
	}
	if (myKind == Kind::Make)
	{
		Vector3<float> position;
		Vector3<float> rotation;
		Vector3<float> scale;
		if (!GetPinData("Position", position) || !GetPinData("Rotation", rotation) || !GetPinData("Scale", scale))
			return ScriptGraphNodeResult::Failure();
		transform.Get()->SetWorldPosition(position);
		transform.Get()->SetWorldRotationEuler(rotation);
		transform.Get()->SetWorldScale(scale);
		return Continue(*this);
	}

	Vector3<float> value;
	// InputOf names the one vector pin the constructor added for this kind.
	if (!GetPinData(InputOf(myKind), value))
		return ScriptGraphNodeResult::Failure();
	Matrix4x4<float> change;
	if (myKind == Kind::Move)
	{
		// With row vectors, the translation goes in the fourth row, matching the convention of
		// RotationMatrixFromEuler.
		change(3, 0) = value.x;
		change(3, 1) = value.y;
		change(3, 2) = value.z;
	}
	else if (myKind == Kind::Rotate)
	{
		change = RotationMatrixFromEuler(value);
	}
	else
	{
		change(0, 0) = value.x;
		change(1, 1) = value.y;
		change(2, 2) = value.z;
	}
	const Matrix4x4<float> local = transform.Get()->GetLocalMatrix();
	// Example, taking the untouched entries as identity: Scale (2,2,2) on a local matrix
	// translated by (1,0,0) gives local x change for Global, which moves the translation to
	// (2,0,0). For Local it gives change x local, which keeps the translation at (1,0,0).
	transform.Get()->SetLocalMatrix(myLocal ? change * local : local * change);
	return Continue(*this);
}

// Any kind other than Move or Rotate yields "Scale"; Execute calls this only for Move, Rotate and
// Scale.
const char* ScriptGraphTransformNode::InputOf(Kind aKind)
{
	switch (aKind)
	{
	case Kind::Move:
		return "Position";
	case Kind::Rotate:
		return "Rotation";
	default:
		return "Scale";
	}
}
