/*
 * Four script nodes share one base that fixes the "Components|MultiSprite" category and a single
 * Execute. Each generated subclass only hands its Kind to the base and supplies a title, so the
 * stored Kind is what tells the four apart when they run.
 */
#pragma once
// Nodes that read and choose the sprite a UI multi-sprite shows. The active
// index is stored as given: an index outside the sprites shows none.
#include <Korvel/scripting/ScriptGraphNode.h>

class ScriptGraphMultiSpriteNode : public ScriptGraphNode
{
public:
	std::string_view GetCategory() const override { return "Components|MultiSprite"; }
	ScriptGraphNodeResult Execute() override;

protected:
	enum class Kind
	{
		GetActiveIndex,
		SetActiveIndex,
		GetCount,
		GetLastIndex,
	};

	// Protected, so the base is only built through a subclass that names its Kind.
	explicit ScriptGraphMultiSpriteNode(Kind aKind);

private:
	Kind myKind;
};

// Each use declares a default-constructible subclass bound to one Kind and one title; the macro is
// undefined right after its four uses.
#define KORVEL_MULTI_SPRITE_NODE(Class, Title, TheKind)                                   \
	class Class : public ScriptGraphMultiSpriteNode                                        \
	{                                                                                      \
	public:                                                                                \
		Class() : ScriptGraphMultiSpriteNode(Kind::TheKind) {}                             \
		std::string_view GetTitle() const override { return Title; }                      \
	};

KORVEL_MULTI_SPRITE_NODE(SGNode_ComponentsGetMultiSpriteActiveIntex, "Get MultiSprite Active Intex", GetActiveIndex)
KORVEL_MULTI_SPRITE_NODE(SGNode_ComponentsSetMultiSpriteActiveIntex, "Set MultiSprite Active Intex", SetActiveIndex)
KORVEL_MULTI_SPRITE_NODE(SGNode_ComponentsGetMultiSpriteCount, "Get MultiSprite Count", GetCount)
KORVEL_MULTI_SPRITE_NODE(SGNode_ComponentsGetMultiSpriteLastIndex, "Get MultiSprite Last Index", GetLastIndex)
#undef KORVEL_MULTI_SPRITE_NODE
