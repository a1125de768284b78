#pragma once
// Nodes that give graphs their actors: found by name in whatever scene layer
// runs, in one given scene layer, or the player's; and one that activates
// or deactivates an actor. The getters are pure and look again on every read.
#include <Korvel/scripting/ScriptGraphNode.h>

class SGNode_ActorGetGlobalActor : public ScriptGraphNode
{
public:
	SGNode_ActorGetGlobalActor();
	std::string_view GetTitle() const override { return "Get Global Actor"; }
	std::string_view GetCategory() const override { return "Actor"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_ActorGetLocalActor : public ScriptGraphNode
{
public:
	SGNode_ActorGetLocalActor();
	std::string_view GetTitle() const override { return "Get Local Actor"; }
	std::string_view GetCategory() const override { return "Actor"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_ActorSetActorActive : public ScriptGraphNode
{
public:
	SGNode_ActorSetActorActive();
	std::string_view GetTitle() const override { return "Set Actor Active"; }
	std::string_view GetCategory() const override { return "Actor"; }
	ScriptGraphNodeResult Execute() override;
};

// The actor named "BP_Player", as levels name the player's actor.
class SGNode_ActorGetPlayerActor : public ScriptGraphNode
{
public:
	SGNode_ActorGetPlayerActor();
	std::string_view GetTitle() const override { return "Get Player Actor"; }
	std::string_view GetCategory() const override { return "Actor"; }
	ScriptGraphNodeResult Execute() override;
};
