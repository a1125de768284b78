#pragma once
// Nodes that start music and sound effects through the audio manager, which
// decides what is heard; the nodes ignore what it returns.
#include <Korvel/scripting/ScriptGraphNode.h>

class SGNode_AudioPlaySFX : public ScriptGraphNode
{
public:
	SGNode_AudioPlaySFX();
	std::string_view GetTitle() const override { return "Play SFX"; }
	std::string_view GetCategory() const override { return "Audio"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_AudioPlaySFXAtLocation : public ScriptGraphNode
{
public:
	SGNode_AudioPlaySFXAtLocation();
	std::string_view GetTitle() const override { return "Play SFX At Location"; }
	std::string_view GetCategory() const override { return "Audio"; }
	ScriptGraphNodeResult Execute() override;
};

class SGNode_AudioPlayMusic : public ScriptGraphNode
{
public:
	SGNode_AudioPlayMusic();
	std::string_view GetTitle() const override { return "Play Music"; }
	std::string_view GetCategory() const override { return "Audio"; }
	ScriptGraphNodeResult Execute() override;
};
