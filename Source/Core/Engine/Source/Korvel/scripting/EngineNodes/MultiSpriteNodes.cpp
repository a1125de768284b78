/*
 * One class, ScriptGraphMultiSpriteNode, serves four nodes chosen by Kind. The constructor adds
 * the shared "Actor" input and the one pin each kind needs. Execute reads the actor through
 * ReadActorWith, which fails the node unless the actor is valid and has a UIMultiSpriteComponent.
 * It then reads or writes that component according to myKind.
 */
#include <Korvel/scripting/EngineNodes/MultiSpriteNodes.h>

#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>

using namespace EngineNodes;

ScriptGraphMultiSpriteNode::ScriptGraphMultiSpriteNode(Kind aKind)
	: myKind(aKind)
{
	AddExecPin("Input", In, false);
	AddDataPin("Actor", typeid(Korvel::Actor), In, false);
	// Only SetActiveIndex gets "Active Index" as an input. GetActiveIndex adds a pin of the same
	// name as an output.
	if (aKind == Kind::SetActiveIndex)
		AddDataPin("Active Index", typeid(int), In, false);
	AddExecPin("Output", Out, false);
	switch (aKind)
	{
	case Kind::GetActiveIndex:
		AddDataPin("Active Index", typeid(int), Out, false);
		break;
	case Kind::GetCount:
		AddDataPin("Count", typeid(int), Out, false);
		break;
	case Kind::GetLastIndex:
		AddDataPin("Last Index", typeid(int), Out, false);
		break;
	case Kind::SetActiveIndex:
		break;
	}
}

ScriptGraphNodeResult ScriptGraphMultiSpriteNode::Execute()
{
	Korvel::Actor actor;
	if (!ReadActorWith(*this, Korvel::GetComponentTypeID<Korvel::UIMultiSpriteComponent>(), EngineNodeMessages::InvalidActor,
			EngineNodeMessages::NoUIMultiSpriteComponent, actor))
		return ScriptGraphNodeResult::Failure();
	// ReadActorWith has already confirmed the component, so the pointer is dereferenced without a
	// null check.
	Korvel::UIMultiSpriteComponent* sprites = Korvel::ComponentRef<Korvel::UIMultiSpriteComponent>(actor).Get();
	const int count = static_cast<int>(sprites->GetSpriteCount());
	bool written = true;
	switch (myKind)
	{
	case Kind::GetActiveIndex:
		written = SetPinData("Active Index", static_cast<int>(sprites->GetActiveIndex()));
		break;
	case Kind::GetCount:
		written = SetPinData("Count", count);
		break;
	case Kind::GetLastIndex:
		// Example: 5 sprites give 4, and no sprites give -1.
		written = SetPinData("Last Index", count - 1);
		break;
	case Kind::SetActiveIndex:
	{
		int index = 0;
		if (!GetPinData("Active Index", index))
			return ScriptGraphNodeResult::Failure();
		// The index is passed as read, with no range check here.
		sprites->SetActiveIndex(index);
		break;
	}
	}
	// SetActiveIndex leaves written true, so it continues unless its input read has already
	// failed.
	return written ? Continue(*this) : ScriptGraphNodeResult::Failure();
}
